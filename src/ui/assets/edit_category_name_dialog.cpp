#include "assets/edit_category_name_dialog.h"

#include "constants/assets_style.h"
#include "controllers/assets_controller.h"
#include "kit/form_validator.h"
#include "kit/pop_up_text_field.h"
#include "kit/popup_button.h"
#include "models/asset_draft.h"
#include "services/snack_bars.h"

#include <QVBoxLayout>

namespace velmo {

using namespace Qt::StringLiterals;
namespace look = assetlook;

EditCategoryNameDialog::EditCategoryNameDialog(std::shared_ptr<AssetsController> controller, const QString &category,
                                               QWidget *parent)
    : FormPopupFrame(u"Edit Category Name"_s,
                     [](const QSize &) { return QSize(look::renameWidth, look::renameHeight); }, parent),
      m_controller(std::move(controller)), m_category(category)
{
    m_name = popUpTextField(category + u"..."_s);
    m_name->setObjectName(u"categoryName"_s);
    addRow(u"Name:"_s, m_name);
    rows()->addStretch(1);
    setAction(popupButton([this] { submit(); }, u"Edit"_s, this));
    connect(m_name, &PopUpTextField::submitted, this, &EditCategoryNameDialog::submit);
}

void EditCategoryNameDialog::submit()
{
    if (!validateForm(this))
        return;
    const AssetSubmission rename = submitCategoryRename(m_name->text());
    if (!rename.ok()) {
        showErrorSnackBar(rename.message());
        return;
    }
    auto controller = m_controller;
    const QString oldName = m_category;
    dismiss();
    controller->editCategoryName(rename.category, oldName);
}

} // namespace velmo

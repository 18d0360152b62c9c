/*
 * Shows one name field for a category and passes the new name, together with the old one, to the
 * controller. The button and the field's submitted signal both lead to submit(), which closes the
 * dialog only after two checks have passed.
 */
#include "assets/edit_category_name_dialog.h"

#include "assets/field_name.h"
#include "constants/assets_style.h"
#include "constants/tile_grids.h"
#include "kit/fonts.h"
#include "kit/txt.h"
#include "controllers/assets_controller.h"
#include "kit/form_validator.h"
#include "kit/pop_up_text_field.h"
#include "kit/popup_button.h"
#include "models/asset_draft.h"
#include "services/snack_bars.h"

#include <QFontMetrics>
#include <QHBoxLayout>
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
    // The old name with three dots is the hint, so "Docs" appears as "Docs...".
    m_name = popUpTextField(category + u"..."_s);
    m_name->setObjectName(u"categoryName"_s);
    nameByLabel(m_name, u"Name:"_s);
    // The label as wide as its text: the dialog is narrower than the others.
    auto *row = new QHBoxLayout;
    row->setSpacing(16);
    TxtOptions labelStyle;
    labelStyle.maxLines = 1;
    auto *label = txt(gridlook::popupLabelSize, u"Name:"_s, labelStyle, this);
    // The width is measured in Montserrat 600 at the label's size, plus 12 pixels: a text 50 wide
    // gets a label of 62.
    label->setFixedWidth(QFontMetrics(montserrat(gridlook::popupLabelSize, 600)).horizontalAdvance(u"Name:"_s) + 12);
    row->addWidget(label, 0, Qt::AlignTop);
    row->addWidget(m_name, 0, Qt::AlignTop);
    row->addStretch(1);
    rows()->addLayout(row);
    rows()->addStretch(1);
    setAction(popupButton([this] { submit(); }, u"Edit"_s, this));
    connect(m_name, &PopUpTextField::submitted, this, &EditCategoryNameDialog::submit);
}

void EditCategoryNameDialog::submit()
{
    // The form's own validation runs first, then the rules for category names. A refusal by the
    // second shows its message and leaves the dialog open for another try.
    if (!validateForm(this))
        return;
    const AssetSubmission rename = submitCategoryRename(m_name->text());
    if (!rename.ok()) {
        showErrorSnackBar(rename.message());
        return;
    }
    // Locals hold what the last call needs, so it does not touch the dialog after dismiss(). The
    // new name goes first, the old one second.
    auto controller = m_controller;
    const QString oldName = m_category;
    dismiss();
    controller->editCategoryName(rename.category, oldName);
}

} // namespace velmo

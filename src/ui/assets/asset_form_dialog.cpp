/*
 * Builds what the asset dialogs have in common and sizes the frame by the chosen category. A
 * subclass adds its own rows and then calls finish(), which puts the category rows and the button
 * below them. The button and a submitted new title both lead to submit(); draft() supplies the
 * category values, and accept() turns a submission into a go-ahead or a message.
 */
#include "assets/asset_form_dialog.h"

#include "assets/asset_category_choice.h"
#include "constants/assets_style.h"
#include "controllers/assets_controller.h"
#include "kit/pop_up_text_field.h"
#include "kit/popup_button.h"
#include "services/snack_bars.h"

#include <QCoreApplication>
#include <QEvent>
#include <QVBoxLayout>

namespace velmo {

namespace look = assetlook;

// The flag is created before the base class because the size rule handed to FormPopupFrame needs
// it while m_extraRow does not exist yet. It starts true when the dialog opens on
// kCreateNewCategory, so the first size already has room for the row.
AssetFormDialog::AssetFormDialog(const QString &heading, std::shared_ptr<AssetsController> controller,
                                 const QString &initialCategory, QWidget *parent, bool tall)
    : AssetFormDialog(heading, std::move(controller), initialCategory,
                      std::make_shared<bool>(initialCategory == kCreateNewCategory), parent, tall)
{
}

AssetFormDialog::AssetFormDialog(const QString &heading, std::shared_ptr<AssetsController> controller,
                                 const QString &initialCategory, std::shared_ptr<bool> extraRow, QWidget *parent,
                                 bool tall)
    : FormPopupFrame(heading,
                     [extraRow, tall](const QSize &window) {
                         // With the header's shares, a window 800 high gives 400, or 480 with the
                         // extra row; a tall dialog adds its own share on top. The flag is read on
                         // each call, so a change takes effect when the size is next asked for.
                         qreal share = *extraRow ? look::dialogWithNewCategoryHeightShare : look::dialogHeightShare;
                         if (tall)
                             share += look::uploadDialogExtraHeightShare;
                         return QSize(look::dialogWidth, qRound(window.height() * share));
                     },
                     parent),
      m_controller(std::move(controller)), m_extraRow(std::move(extraRow))
{
    m_category = new AssetCategoryChoice(QStringList(m_controller->assetCategories().begin(),
                                                     m_controller->assetCategories().end()),
                                         initialCategory, this);
    // Hidden until finish() gives it a place among the rows.
    m_category->hide();
    connect(m_category, &AssetCategoryChoice::chosen, this, [this](const QString &category) {
        *m_extraRow = category == kCreateNewCategory;
        // The overlay fits the dialog to its size rule again on a layout request
        // of the dialog itself (updateGeometry only tells the parent).
        QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
    });
    connect(m_category, &AssetCategoryChoice::newTitleSubmitted, this, [this] { submit(); });
    m_controller->assetCategories().observe(this, [this] {
        m_category->setChoices(QStringList(m_controller->assetCategories().begin(),
                                           m_controller->assetCategories().end()));
    });
}

QWidget *AssetFormDialog::finish(const QString &actionLabel)
{
    rows()->addWidget(m_category);
    m_category->show();
    rows()->addStretch(1);
    auto *button = popupButton([this] { submit(); }, actionLabel, this);
    setAction(button);
    return button;
}

AssetDraft AssetFormDialog::draft() const
{
    AssetDraft d;
    d.selectedCategory = m_category->selected();
    d.newCategoryTitle = m_category->newTitle();
    return d;
}

// The address is written back even when the submission is refused. An empty shownAddress leaves
// the typed text alone, and a null addressField skips the step.
bool AssetFormDialog::accept(const AssetSubmission &submission, PopUpTextField *addressField)
{
    if (addressField && !submission.shownAddress.isEmpty())
        addressField->setText(submission.shownAddress);
    if (submission.ok())
        return true;
    showErrorSnackBar(submission.message());
    return false;
}

} // namespace velmo

/*
 * Runs the upload form around the file list held by the controller: every change to that list
 * shows or hides the category and the action button. Submitting requires files, finished uploads
 * and an allowed category, in that order, then closes the form and adds one asset per file.
 */
#include "assets/add_file_asset_dialog.h"

#include "assets/asset_category_choice.h"
#include "assets/asset_files_widget.h"
#include "controllers/assets_controller.h"
#include "models/asset_types.h"
#include "services/snack_bars.h"

#include <QVBoxLayout>

namespace velmo {

using namespace Qt::StringLiterals;

AddFileAssetDialog::AddFileAssetDialog(std::shared_ptr<AssetsController> controller, QWidget *parent)
    : AssetFormDialog(u"UPLOAD FILES"_s, std::move(controller), kNoCategory, parent, true)
{
    // Files left on the shared controller by an earlier dialog are dropped before the file area
    // and the observer are attached.
    m_controller->clearAssetFiles();
    m_files = new AssetFilesWidget(m_controller, this);
    rows()->addWidget(m_files);
    m_action = finish(u"Add"_s);
    m_controller->assetFiles().observe(this, [this] { refresh(); });
    // Observing reports only later changes, so the initial visibility is set by hand.
    refresh();
}

void AddFileAssetDialog::refresh()
{
    // The category and "Add" appear once a file is picked.
    const bool picked = m_files->hasFiles();
    categoryChoice()->setVisible(picked);
    if (m_action)
        m_action->setVisible(picked);
}

void AddFileAssetDialog::submit()
{
    if (m_controller->assetFiles().isEmpty())
        return;
    if (!m_controller->assetFilesReady()) {
        showErrorSnackBar(u"Please wait, The file is being uploaded"_s);
        return;
    }
    const AssetDraft d = draft();
    if (!isAllowedCategoryName(d.category())) {
        showErrorSnackBar(u"Please enter a valid category name"_s);
        return;
    }
    // Copied before dismiss(), so the loop keeps its entries whatever happens to the controller's
    // list.
    const QList<AssetFile> files = m_controller->assetFiles()();
    auto controller = m_controller;
    dismiss();
    for (const AssetFile &file : files)
        controller->addNewAsset(d.category(), file.urlDownload, file.filename, kFileAssetType);
}

} // namespace velmo

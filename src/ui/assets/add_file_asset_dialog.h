#pragma once

#include "assets/asset_form_dialog.h"

namespace velmo {

class AssetFilesWidget;

// "UPLOAD FILES" (addFileAssetPopUp): the file area, and once a file is picked
// the category and "Add", which files every picked file as an asset once all
// uploads are done ("Please wait, The file is being uploaded" before).
class AddFileAssetDialog : public AssetFormDialog {
    Q_OBJECT
public:
    explicit AddFileAssetDialog(std::shared_ptr<AssetsController> controller, QWidget *parent = nullptr);

    AssetFilesWidget *filesArea() const { return m_files; }
    QWidget *actionButton() const { return m_action; }
    void submit() override;

private:
    void refresh();

    AssetFilesWidget *m_files = nullptr;
    QWidget *m_action = nullptr;
};

} // namespace velmo

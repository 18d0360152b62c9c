#pragma once

#include "assets/asset_form_dialog.h"

namespace velmo {

// "EDIT ASSET" for a link (editAssetLinkPopUp: address, name, category) or a
// file (editAssetFilePopUp: name, category). Empty fields keep the asset's
// values, shown as the fields' hints; "Edit" with nothing changed says
// "Please make some changes first" and the dialog stays.
class EditAssetDialog : public AssetFormDialog {
    Q_OBJECT
public:
    EditAssetDialog(std::shared_ptr<AssetsController> controller, const Asset &asset, QWidget *parent = nullptr);

    bool editsLink() const { return m_link; }
    // Null for a file.
    PopUpTextField *addressField() const { return m_address; }
    PopUpTextField *nameField() const { return m_name; }
    AssetDraft draft() const override;
    void submit() override;

private:
    Asset m_asset;
    bool m_link = false;
    PopUpTextField *m_address = nullptr;
    PopUpTextField *m_name = nullptr;
};

} // namespace velmo

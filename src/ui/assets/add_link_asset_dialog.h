#pragma once

#include "assets/asset_form_dialog.h"

namespace velmo {

// "ADD HYPERLINK" (addLinkAssetPopUp): the address, the suggested name and the
// category. "Add" checks the form, puts "https://" in front of an address that
// lacks it, and adds the link when the address is absolute.
class AddLinkAssetDialog : public AssetFormDialog {
    Q_OBJECT
public:
    explicit AddLinkAssetDialog(std::shared_ptr<AssetsController> controller, QWidget *parent = nullptr);

    PopUpTextField *addressField() const { return m_address; }
    PopUpTextField *nameField() const { return m_name; }
    AssetDraft draft() const override;
    void submit() override;

private:
    PopUpTextField *m_address = nullptr;
    PopUpTextField *m_name = nullptr;
};

} // namespace velmo

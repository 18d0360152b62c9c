#pragma once

#include "shell/form_popup_frame.h"

#include <memory>

class QPushButton;

namespace velmo {

class AssetsController;

// "ADD ASSET" (addAssetPopUp): "Create new Hyperlink" OR "Upload file from
// Device"; either closes this dialog and opens its own.
class AddAssetDialog : public FormPopupFrame {
    Q_OBJECT
public:
    explicit AddAssetDialog(std::shared_ptr<AssetsController> controller, QWidget *parent = nullptr);

    QPushButton *linkEntry() const { return m_link; }
    QPushButton *fileEntry() const { return m_file; }

private:
    std::shared_ptr<AssetsController> m_controller;
    QPushButton *m_link = nullptr;
    QPushButton *m_file = nullptr;
};

} // namespace velmo

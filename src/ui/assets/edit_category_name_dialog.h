#pragma once

#include "shell/form_popup_frame.h"

#include <memory>

namespace velmo {

class AssetsController;
class PopUpTextField;

// "Edit Category Name" (editAssetCategoryNamePopUp): "Name:" with the old name
// as hint; "Edit" renames the category on every asset that carries it. A name
// of an existing category merges the two groups; "No category" moves the
// assets above the groups; "Create new category" is refused.
class EditCategoryNameDialog : public FormPopupFrame {
    Q_OBJECT
public:
    EditCategoryNameDialog(std::shared_ptr<AssetsController> controller, const QString &category,
                           QWidget *parent = nullptr);

    PopUpTextField *nameField() const { return m_name; }
    void submit();

private:
    std::shared_ptr<AssetsController> m_controller;
    QString m_category;
    PopUpTextField *m_name = nullptr;
};

} // namespace velmo

#pragma once

#include "models/asset_draft.h"
#include "shell/form_popup_frame.h"

#include <memory>

namespace velmo {

class AssetCategoryChoice;
class AssetsController;
class PopUpTextField;

// The frame of the hyperlink, upload and edit dialogs: 1000 wide, half the
// window's height (60 % while "Create new category" is chosen for the extra
// row), the category rows, and the action button. Subclasses add their fields
// and say what the action does with the draft.
class AssetFormDialog : public FormPopupFrame {
    Q_OBJECT
public:
    // tall: the upload dialog, whose file area needs more room than the text fields.
    AssetFormDialog(const QString &heading, std::shared_ptr<AssetsController> controller,
                    const QString &initialCategory, QWidget *parent = nullptr, bool tall = false);

    AssetCategoryChoice *categoryChoice() const { return m_category; }
    // The fields' current values.
    virtual AssetDraft draft() const;
    // What the action button does.
    virtual void submit() = 0;

protected:
    AssetFormDialog(const QString &heading, std::shared_ptr<AssetsController> controller,
                    const QString &initialCategory, std::shared_ptr<bool> extraRow, QWidget *parent, bool tall);
    // Adds the category rows and the action button (after the subclass's own rows); returns the button.
    QWidget *finish(const QString &actionLabel);
    // Shows the refusal's message (the dialog stays) and the address field's
    // new text; true when the submission may go ahead.
    bool accept(const AssetSubmission &submission, PopUpTextField *addressField);

    std::shared_ptr<AssetsController> m_controller;

private:
    // Shared with the size rule: whether the new-category row is shown.
    std::shared_ptr<bool> m_extraRow;
    AssetCategoryChoice *m_category = nullptr;
};

} // namespace velmo

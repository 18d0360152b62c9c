#pragma once

#include "members/members_dialog_frame.h"
#include "models/members_draft.h"

#include <memory>

namespace velmo {

class FilledActionButton;
class ProfileController;
class ProjectController;
class ProjectMembersController;
class UserListModel;
class UserListView;
class UsersSelectionTextField;

// The members dialog: the pilot and co-pilot fields (each opens the user
// picker), a tick row for every other user, and "Done". Its working state is a
// MembersDraft made from the open project when the dialog opens; nothing is
// written or shown elsewhere before "Done", and the close button drops it.
class SelectProjectMembersPopup : public MembersDialogFrame {
    Q_OBJECT
public:
    explicit SelectProjectMembersPopup(QWidget *parent = nullptr);

    const MembersDraft &draft() const { return m_draft; }
    UsersSelectionTextField *pilotField() const { return m_pilotField; }
    UsersSelectionTextField *copilotField() const { return m_copilotField; }
    UserListView *userRows() const { return m_rows; }
    FilledActionButton *doneButton() const { return m_done; }

    // What the fields do with a name chosen in the user picker.
    void choosePilot(const QString &name);
    void chooseCopilot(const QString &name);
    // "Done": starts the members update and closes without waiting for it.
    void done();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void redrawRows();
    void openPicker(bool pilot);
    ProjectMember self() const;

    std::shared_ptr<ProjectController> m_projects;
    std::shared_ptr<ProjectMembersController> m_members;
    std::shared_ptr<ProfileController> m_profile;
    MembersDraft m_draft;
    UsersSelectionTextField *m_pilotField = nullptr;
    UsersSelectionTextField *m_copilotField = nullptr;
    UserListModel *m_model = nullptr;
    UserListView *m_rows = nullptr;
    FilledActionButton *m_done = nullptr;
};

// selectProjectMembersPopUp: opens the members dialog over the window.
SelectProjectMembersPopup *selectProjectMembersPopUp();

} // namespace velmo

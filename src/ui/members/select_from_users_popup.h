#pragma once

#include "members/members_dialog_frame.h"
#include "models/user.h"

#include <QList>

#include <functional>

namespace velmo {

class UserListModel;
class UserListView;

// The user picker: a dialog 30 % of the window wide and 50 % high with the
// close button, the title, and every user as a row of a person icon and the
// user's name. Choosing a user (click, or Enter on a row) closes the picker and
// hands the name on; the close button closes it and hands on nothing.
class SelectFromUsersPopup : public MembersDialogFrame {
    Q_OBJECT
public:
    SelectFromUsersPopup(const QString &title, QList<User> users, std::function<void(const QString &name)> onChosen,
                         QWidget *parent = nullptr);

    UserListView *list() const { return m_list; }
    // What choosing the user of this row does.
    void choose(int row);

private:
    std::function<void(const QString &)> m_onChosen;
    UserListModel *m_model;
    UserListView *m_list;
    bool m_chosen = false;
};

// selectFromUsersPopup: opens the picker with this title over the window.
SelectFromUsersPopup *selectFromUsersPopup(const QString &title, QList<User> users,
                                           std::function<void(const QString &name)> onChosen);

} // namespace velmo

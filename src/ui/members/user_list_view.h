#pragma once

#include "members/user_row_delegate.h"

#include <QListView>

namespace velmo {

class UserListModel;

// A scrolling list of users drawn by UserRowDelegate: only the rows on screen
// are painted; rows follow the theme.
class UserListView : public QListView {
    Q_OBJECT
public:
    UserListView(UserRowDelegate::Kind kind, UserListModel *model, const QString &accessibleName,
                 QWidget *parent = nullptr);

    UserListModel *userModel() const { return m_model; }
    // The row showing the user with this uid; invalid when there is none.
    QModelIndex indexOfUid(const QString &uid) const;

private:
    UserListModel *m_model;
    UserRowDelegate *m_delegate;
};

} // namespace velmo

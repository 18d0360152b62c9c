#pragma once

#include "models/user.h"

#include <QAbstractListModel>
#include <QList>

#include <functional>

namespace velmo {

// Users as list rows: the name shows, the uid rides along. Checkable rows ask
// isTicked for their state and hand a change to onToggled (which changes the
// owner's selection); the row then redraws.
class UserListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { UidRole = Qt::UserRole + 1 };

    explicit UserListModel(QObject *parent = nullptr);

    void setUsers(QList<User> users);
    const QList<User> &users() const { return m_users; }
    // Rows get a tick box: isTicked(uid) tells its state, onToggled(ticked, uid, name) changes it.
    void setCheckable(std::function<bool(const QString &uid)> isTicked,
                      std::function<void(bool ticked, const QString &uid, const QString &name)> onToggled);
    // The tick states may have changed: redraw every row.
    void refreshTicks();

    static QString nameOf(const User &user);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QList<User> m_users;
    std::function<bool(const QString &)> m_isTicked;
    std::function<void(bool, const QString &, const QString &)> m_onToggled;
};

} // namespace velmo

/*
 * Serves a list of users to a view as rows with a name, a uid and, once setCheckable has been
 * called, a tick state. Ticks are held by the owner: data asks one callback for them and setData
 * reports changes to the other.
 */
#include "members/user_list_model.h"

namespace velmo {

UserListModel::UserListModel(QObject *parent) : QAbstractListModel(parent) {}

void UserListModel::setUsers(QList<User> users)
{
    // An equal list causes no reset, so the view keeps its selection and scroll position.
    if (users == m_users)
        return;
    beginResetModel();
    m_users = std::move(users);
    endResetModel();
}

void UserListModel::setCheckable(std::function<bool(const QString &)> isTicked,
                                 std::function<void(bool, const QString &, const QString &)> onToggled)
{
    // A reset, because the flags and check state of each row depend on these functions.
    beginResetModel();
    m_isTicked = std::move(isTicked);
    m_onToggled = std::move(onToggled);
    endResetModel();
}

void UserListModel::refreshTicks()
{
    // An empty list has no first or last row to name in the signal.
    if (!m_users.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_users.size()) - 1), {Qt::CheckStateRole});
}

QString UserListModel::nameOf(const User &user)
{
    return user.name.value_or(QString());
}

int UserListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_users.size());
}

QVariant UserListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_users.size())
        return {};
    const User &user = m_users.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return nameOf(user);
    case Qt::ToolTipRole:
        // Always rich text, with the name escaped: shown exactly as typed.
        return QStringLiteral("<p>%1</p>").arg(nameOf(user).toHtmlEscaped());
    case UidRole:
        return user.uid.value_or(QString());
    case Qt::CheckStateRole:
        // No value at all, rather than unticked, tells a view that the row has no tick box.
        if (!m_isTicked)
            return {};
        return m_isTicked(user.uid.value_or(QString())) ? Qt::Checked : Qt::Unchecked;
    default:
        return {};
    }
}

bool UserListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || !m_onToggled || !index.isValid() || index.row() >= m_users.size())
        return false;
    // A copy, since the callback may lead to setUsers and replace the list.
    const User user = m_users.at(index.row());
    // Just Qt::Checked counts as ticked; a partial state is reported as unticked.
    m_onToggled(value.toInt() == Qt::Checked, user.uid.value_or(QString()), nameOf(user));
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags UserListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_isTicked)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

} // namespace velmo

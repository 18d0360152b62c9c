/*
 * Keeps a dialog's deliverable files in a list and announces each change to the attached views.
 * The methods that change the list do so between the matching begin and end calls, which Qt needs
 * to keep views and persistent indexes in step.
 */
#include "tasks/deliverable_list_model.h"

#include "kit/plain_tool_tip.h"

#include <utility>

namespace velmo {

using namespace Qt::StringLiterals;

DeliverableListModel::DeliverableListModel(QList<TaskFile> entries, QObject *parent)
    : QAbstractListModel(parent), m_entries(std::move(entries))
{
}

void DeliverableListModel::setEntries(QList<TaskFile> entries)
{
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
}

void DeliverableListModel::append(const TaskFile &entry)
{
    // The size before appending is the new row's number: with 3 entries the new one becomes row 3.
    const int row = int(m_entries.size());
    beginInsertRows({}, row, row);
    m_entries.append(entry);
    endInsertRows();
}

void DeliverableListModel::removeEntry(int row)
{
    if (row < 0 || row >= m_entries.size())
        return;
    beginRemoveRows({}, row, row);
    m_entries.removeAt(row);
    endRemoveRows();
}

int DeliverableListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a valid parent, which is an entry, has no children.
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant DeliverableListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const TaskFile &entry = m_entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return entry.filename;
    case Qt::ToolTipRole:
        return plainToolTip(entry.filename);
    case UrlRole:
        return entry.urlDownload;
    default:
        return {};
    }
}

} // namespace velmo

#include "tasks/deliverable_list_model.h"

#include "kit/plain_tool_tip.h"
#include "models/field_reader.h"

#include <utility>

namespace velmo {

using namespace Qt::StringLiterals;

DeliverableListModel::DeliverableListModel(QList<QVariantMap> entries, QObject *parent)
    : QAbstractListModel(parent), m_entries(std::move(entries))
{
}

void DeliverableListModel::setEntries(QList<QVariantMap> entries)
{
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
}

void DeliverableListModel::append(const QVariantMap &entry)
{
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

QString DeliverableListModel::fileNameOf(const QVariantMap &entry)
{
    return fields::textOr(entry, u"filename"_s);
}

int DeliverableListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant DeliverableListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const QVariantMap &entry = m_entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return fileNameOf(entry);
    case Qt::ToolTipRole:
        return plainToolTip(fileNameOf(entry));
    case UrlRole:
        return fields::textOr(entry, u"urlDownload"_s);
    default:
        return {};
    }
}

} // namespace velmo

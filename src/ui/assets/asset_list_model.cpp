/*
 * Turns the controller's flat asset list into the rows of a grouped, foldable list. rebuild()
 * splits the assets by category and lays out m_rows; the other methods get from a row to its asset
 * or category through the indexes stored there. Those indexes fit only the list they were built
 * from, so a change to the assets leads to a full rebuild, while folding inserts or removes the
 * rows of one group. m_folded holds names, so it outlasts rebuilds.
 */
#include "assets/asset_list_model.h"

#include "controllers/assets_controller.h"
#include "kit/plain_tool_tip.h"

namespace velmo {

using namespace Qt::StringLiterals;

AssetListModel::AssetListModel(std::shared_ptr<AssetsController> controller, QObject *parent)
    : QAbstractListModel(parent), m_controller(std::move(controller))
{
    m_controller->assets().observe(this, [this] { rebuild(); });
    rebuild();
}

int AssetListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

// For asset rows only: a header row stores -1 as its asset, which is why data() looks at the row's
// kind first.
const Asset &AssetListModel::asset(int row) const
{
    return m_controller->assets().at(m_rows.at(row).asset);
}

QString AssetListModel::category(int row) const
{
    const int group = m_rows.at(row).group;
    return group < 0 ? kNoCategory : m_split.groups.at(group).category;
}

QVariant AssetListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    const bool group = row.kind == Kind::Group;
    switch (role) {
    case Qt::DisplayRole:
        return group ? category(index.row()) : asset(index.row()).pathName.value_or(QString());
    case Qt::ToolTipRole:
        return plainToolTip(group ? category(index.row()) : asset(index.row()).pathName.value_or(QString()));
    case Qt::AccessibleTextRole:
        if (group)
            return u"%1, category, %2"_s.arg(category(index.row()),
                                            isExpanded(category(index.row())) ? u"expanded"_s : u"collapsed"_s);
        return u"%1, %2"_s.arg(asset(index.row()).pathName.value_or(QString()),
                               isLinkAsset(asset(index.row())) ? u"link"_s : u"file"_s);
    case Qt::AccessibleDescriptionRole:
        return group ? u"Space folds or unfolds the group; F2 renames the category."_s
                     : u"Enter opens it; the menu key offers Edit and Delete."_s;
    case KindRole:
        return int(row.kind);
    case CategoryRole:
        return category(index.row());
    case ExpandedRole:
        return group && isExpanded(category(index.row()));
    case LinkRole:
        return !group && isLinkAsset(asset(index.row()));
    case AssetIdRole:
        return group ? QVariant() : QVariant(asset(index.row()).assetID.value_or(QString()));
    default:
        return {};
    }
}

QList<AssetListModel::Row> AssetListModel::rowsOfGroup(int group) const
{
    QList<Row> rows;
    const QList<int> &assets = m_split.groups.at(group).rows;
    rows.reserve(assets.size());
    for (int asset : assets)
        rows.append(Row{Kind::Asset, asset, group});
    return rows;
}

void AssetListModel::rebuild()
{
    beginResetModel();
    m_split = splitAssetsByCategory(m_controller->assets()());
    m_rows.clear();
    m_rows.reserve(m_controller->assets().size() + m_split.groups.size());
    // With assets 0 and 3 uncategorised, asset 1 in folded group A and assets 2 and 4 in open
    // group B, the rows become 0, 3, header A, header B, 2, 4.
    for (int asset : m_split.uncategorised)
        m_rows.append(Row{Kind::Asset, asset, -1});
    for (int g = 0; g < m_split.groups.size(); ++g) {
        m_rows.append(Row{Kind::Group, -1, g});
        if (isExpanded(m_split.groups.at(g).category))
            m_rows.append(rowsOfGroup(g));
    }
    endResetModel();
}

int AssetListModel::groupRow(const QString &category) const
{
    for (int r = 0; r < m_rows.size(); ++r) {
        if (m_rows.at(r).kind == Kind::Group && m_split.groups.at(m_rows.at(r).group).category == category)
            return r;
    }
    return -1;
}

int AssetListModel::groupEndRow(const QString &category) const
{
    const int header = groupRow(category);
    if (header < 0)
        return -1;
    int end = header;
    // A group's assets directly follow its header, so the run ends at the next header or at the
    // end of the list. A header in row 2 with two visible assets gives 4; folded, it gives 2.
    while (end + 1 < m_rows.size() && m_rows.at(end + 1).kind == Kind::Asset)
        ++end;
    return end;
}

void AssetListModel::setExpanded(const QString &category, bool expanded)
{
    // The early return protects the removal below: folding a group that is already folded would
    // take out the rows that follow it.
    if (isExpanded(category) == expanded)
        return;
    const int header = groupRow(category);
    // Recorded even if no such group is listed, so a group that appears later starts in this
    // state. It also comes before the row signals, so their receivers already read the new state.
    if (expanded)
        m_folded.remove(category);
    else
        m_folded.insert(category);
    if (header < 0)
        return;
    const int group = m_rows.at(header).group;
    const QList<Row> rows = rowsOfGroup(group);
    // An empty group has no range to announce. For a header in row 2 with three assets the range
    // is 3 to 5, both ends included.
    if (!rows.isEmpty()) {
        if (expanded) {
            beginInsertRows({}, header + 1, header + int(rows.size()));
            m_rows.insert(header + 1, rows.size(), Row{});
            std::copy(rows.cbegin(), rows.cend(), m_rows.begin() + header + 1);
            endInsertRows();
        } else {
            beginRemoveRows({}, header + 1, header + int(rows.size()));
            m_rows.remove(header + 1, rows.size());
            endRemoveRows();
        }
    }
    // The header stays where it is, but its arrow and spoken text depend on the fold state, so it
    // is reported as changed.
    const QModelIndex headerIndex = index(header);
    Q_EMIT dataChanged(headerIndex, headerIndex, {ExpandedRole, Qt::AccessibleTextRole});
    Q_EMIT expansionChanged(header);
}

} // namespace velmo

#pragma once

#include "models/asset.h"
#include "models/asset_categories.h"
#include "models/asset_types.h"

#include <QAbstractListModel>
#include <QSet>

namespace velmo {

class AssetsController;

// The rows of the assets column: first the uncategorised assets, then for every
// category its header row followed, while the group is expanded, by its assets.
// Follows the controller's list; a group's folded state is kept by name while
// the model lives. Rows are built from indexes, so 2,000 assets cost a few
// small integers each, never a widget.
class AssetListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum class Kind { Asset, Group };
    enum Role { KindRole = Qt::UserRole + 1, CategoryRole, ExpandedRole, LinkRole, AssetIdRole };

    explicit AssetListModel(std::shared_ptr<AssetsController> controller, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    Kind kind(int row) const { return m_rows.at(row).kind; }
    // The asset shown in an asset row.
    const Asset &asset(int row) const;
    // The category of a group header row (or of the group an asset row is in; "No category" above the groups).
    QString category(int row) const;
    bool isExpanded(const QString &category) const { return !m_folded.contains(category); }
    // Folds or unfolds the group; the rows of its assets are removed or inserted.
    void setExpanded(const QString &category, bool expanded);
    // The header row of the group, or -1.
    int groupRow(const QString &category) const;
    // The last row of the group (its header when folded or empty), or -1.
    int groupEndRow(const QString &category) const;
    const AssetSplit &split() const { return m_split; }

Q_SIGNALS:
    // A group was folded or unfolded (its header row).
    void expansionChanged(int headerRow);

private:
    struct Row {
        Kind kind = Kind::Asset;
        int asset = -1; // index into the controller's assets (asset rows)
        int group = -1; // index into m_split.groups (-1: uncategorised)
    };
    void rebuild();
    QList<Row> rowsOfGroup(int group) const;

    std::shared_ptr<AssetsController> m_controller;
    AssetSplit m_split;
    QList<Row> m_rows;
    QSet<QString> m_folded;
};

} // namespace velmo

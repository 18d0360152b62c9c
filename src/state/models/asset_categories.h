#pragma once

#include "models/asset.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace velmo {

// The category stored on assets filed under none.
inline const QString kNoCategory = QStringLiteral("No category");
// The drop-down's own entry that asks for a new name; never stored on an asset.
inline const QString kCreateNewCategory = QStringLiteral("Create new category");
// The name an action uses when "Create new category" is chosen and no title was typed.
inline const QString kUntitledCategory = QStringLiteral("Category");

// The category an asset is filed under: its stored one, "No category" when it has none.
QString assetCategoryOf(const Asset &asset);

// The choices of the category drop-down for assets listed newest first: their
// distinct categories in order of first appearance, then "Create new category",
// then "No category" unless an asset already carries it.
QStringList assetCategoryChoices(const QList<Asset> &assets);

// The category an asset dialog files under: the typed title (as typed, or
// "Category" when empty) while "Create new category" is chosen, else the choice.
QString chosenAssetCategory(const QString &selected, const QString &newTitle);

// A name the person may give a category: anything but the drop-down's own
// "Create new category" entry (blanks around it do not make it another name).
bool isAllowedCategoryName(const QString &name);

// The uncategorised assets and one group per other category, as the assets
// column lists them. Rows are indexes into the list the split was made from.
struct AssetGroup {
    QString category;
    QList<int> rows;
    bool operator==(const AssetGroup &) const = default;
};
struct AssetSplit {
    QList<int> uncategorised;
    QList<AssetGroup> groups; // in order of first appearance
    bool operator==(const AssetSplit &) const = default;
};
AssetSplit splitAssetsByCategory(const QList<Asset> &assets);

} // namespace velmo

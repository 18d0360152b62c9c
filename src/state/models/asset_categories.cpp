/*
 * Sorts assets into categories and supplies the names offered for them. The drop-down choices and
 * the column split both read the category through assetCategoryOf, so a missing or empty one
 * counts as "No category" in both.
 */
#include "models/asset_categories.h"

#include <QHash>

namespace velmo {

QString assetCategoryOf(const Asset &asset)
{
    // A copy without a category (missing or empty key) is listed as uncategorised.
    const QString category = asset.assetCategory.value_or(QString());
    return category.isEmpty() ? kNoCategory : category;
}

QStringList assetCategoryChoices(const QList<Asset> &assets)
{
    QStringList choices;
    for (const Asset &asset : assets) {
        const QString category = assetCategoryOf(asset);
        if (!choices.contains(category))
            choices.append(category);
    }
    if (!choices.contains(kCreateNewCategory))
        choices.append(kCreateNewCategory);
    // Assets in "A", none and "A" give "A", "No category", "Create new category": the entry keeps
    // its earlier place and is not added twice.
    if (!choices.contains(kNoCategory))
        choices.append(kNoCategory);
    return choices;
}

QString chosenAssetCategory(const QString &selected, const QString &newTitle)
{
    if (selected != kCreateNewCategory)
        return selected;
    return newTitle.isEmpty() ? kUntitledCategory : newTitle;
}

bool isAllowedCategoryName(const QString &name)
{
    return name.trimmed() != kCreateNewCategory;
}

AssetSplit splitAssetsByCategory(const QList<Asset> &assets)
{
    AssetSplit split;
    QHash<QString, qsizetype> groupOf;
    for (int row = 0; row < assets.size(); ++row) {
        const QString category = assetCategoryOf(assets.at(row));
        if (category == kNoCategory) {
            split.uncategorised.append(row);
            continue;
        }
        auto it = groupOf.constFind(category);
        if (it == groupOf.constEnd()) {
            // The size before the append is the index the new group will get, so this line must
            // come first.
            it = groupOf.insert(category, split.groups.size());
            split.groups.append(AssetGroup{category, {}});
        }
        // Categories "A", none, "B", "A" give uncategorised [1], "A" [0, 3] and "B" [2].
        split.groups[*it].rows.append(row);
    }
    return split;
}

} // namespace velmo

#pragma once

#include "models/asset.h"
#include "models/asset_categories.h"

#include <QString>

namespace velmo {

// What the fields of an open asset dialog hold: the dialog's own draft until
// its action button turns it into an operation.
struct AssetDraft {
    QString address;          // "URL Path:" (link dialogs)
    QString name;             // "Suggested name for URL:" or "Filename:"
    QString selectedCategory = kNoCategory;
    QString newCategoryTitle; // "New category title:", read while "Create new category" is chosen

    // The category the action files under.
    QString category() const { return chosenAssetCategory(selectedCategory, newCategoryTitle); }
    bool createsCategory() const { return selectedCategory == kCreateNewCategory; }
};

// The values an asset dialog's action hands to its operation, or why it cannot.
struct AssetSubmission {
    enum class Problem { None, NoChange, InvalidAddress, ReservedCategory };
    Problem problem = Problem::None;
    QString path;
    QString pathName;
    QString category;
    // What the address field shows once the "https://" rule has run (empty: unchanged).
    QString shownAddress;

    bool ok() const { return problem == Problem::None; }
    // The error snack bar's text for the problem.
    QString message() const;
};

// "ADD HYPERLINK": the address with the "https://" rule, checked; the trimmed name.
AssetSubmission submitNewLink(const AssetDraft &draft);
// "EDIT ASSET" of a link: empty fields keep the asset's values; an unchanged
// draft (no field typed, the asset's own category chosen) is refused.
AssetSubmission submitLinkEdit(const AssetDraft &draft, const Asset &asset);
// "EDIT ASSET" of a file: the stored file stays; the name or the category changes.
AssetSubmission submitFileEdit(const AssetDraft &draft, const Asset &asset);
// "Edit Category Name": refuses the drop-down's own entry as a name.
AssetSubmission submitCategoryRename(const QString &typed);

} // namespace velmo

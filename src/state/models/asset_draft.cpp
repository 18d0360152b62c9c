/*
 * Turns what was typed into an asset dialog into either values to store or a problem to show.
 * Edits are first tested for being unchanged, then links have their address checked, and the
 * category comes last, so the first failing step decides the message. In an edit, an empty field
 * means that the current value is kept.
 */
#include "models/asset_draft.h"

#include "models/asset_address.h"

namespace velmo {

using namespace Qt::StringLiterals;

namespace {

// Path, name and category keep their defaults, so a refusal carries only the problem and the
// address to show.
AssetSubmission refused(AssetSubmission::Problem problem, QString shownAddress = {})
{
    AssetSubmission s;
    s.problem = problem;
    s.shownAddress = std::move(shownAddress);
    return s;
}

bool keepsEverything(const AssetDraft &draft, const Asset &asset)
{
    // Comparing through assetCategoryOf makes "No category" count as unchanged for an asset that
    // has no stored category.
    return draft.address.isEmpty() && draft.name.isEmpty() && draft.newCategoryTitle.isEmpty()
        && draft.selectedCategory == assetCategoryOf(asset);
}

// The trimmed new name; the current one when nothing but blanks was typed.
QString editedName(const QString &typed, const Asset &asset)
{
    const QString name = typed.trimmed();
    return name.isEmpty() ? asset.pathName.value_or(QString()) : name;
}

// Fills in the category, or refuses the reserved name.
AssetSubmission withCategory(AssetSubmission s, const AssetDraft &draft)
{
    const QString category = draft.category();
    // The address worked out earlier is passed on, so it can still be shown when only the category
    // is refused.
    if (!isAllowedCategoryName(category))
        return refused(AssetSubmission::Problem::ReservedCategory, s.shownAddress);
    s.category = category;
    return s;
}

} // namespace

QString AssetSubmission::message() const
{
    switch (problem) {
    case Problem::None:
        return {};
    case Problem::NoChange:
        return u"Please make some changes first"_s;
    case Problem::InvalidAddress:
        return u"Please enter a valid url path"_s;
    case Problem::ReservedCategory:
        return u"Please enter a valid category name"_s;
    }
    return {};
}

AssetSubmission submitNewLink(const AssetDraft &draft)
{
    const QString address = linkAddressFromInput(draft.address);
    if (!isAbsoluteAddress(address))
        return refused(AssetSubmission::Problem::InvalidAddress, address);
    AssetSubmission s;
    s.path = address;
    s.shownAddress = address;
    // A new link has no earlier name to fall back on, so blanks give an empty name here, unlike in
    // the edits.
    s.pathName = draft.name.trimmed();
    return withCategory(std::move(s), draft);
}

AssetSubmission submitLinkEdit(const AssetDraft &draft, const Asset &asset)
{
    if (keepsEverything(draft, asset))
        return refused(AssetSubmission::Problem::NoChange);
    AssetSubmission s;
    if (draft.address.isEmpty()) {
        // The stored path is kept without being checked again, and shownAddress stays empty.
        s.path = asset.path.value_or(QString());
    } else {
        const QString address = linkAddressFromInput(draft.address);
        if (!isAbsoluteAddress(address))
            return refused(AssetSubmission::Problem::InvalidAddress, address);
        s.path = address;
        s.shownAddress = address;
    }
    s.pathName = editedName(draft.name, asset);
    return withCategory(std::move(s), draft);
}

AssetSubmission submitFileEdit(const AssetDraft &draft, const Asset &asset)
{
    AssetDraft fileDraft = draft;
    fileDraft.address.clear(); // a file's address is its stored file's and never typed
    // With the address cleared in the copy, text left in that field alone does not count as a
    // change.
    if (keepsEverything(fileDraft, asset))
        return refused(AssetSubmission::Problem::NoChange);
    AssetSubmission s;
    s.path = asset.path.value_or(QString());
    s.pathName = editedName(draft.name, asset);
    return withCategory(std::move(s), draft);
}

AssetSubmission submitCategoryRename(const QString &typed)
{
    if (!isAllowedCategoryName(typed))
        return refused(AssetSubmission::Problem::ReservedCategory);
    // Only the category is filled in; path and pathName do not describe an asset here.
    AssetSubmission s;
    s.category = typed;
    return s;
}

} // namespace velmo

// The rules of the assets column that need no store: the category choices,
// the split into groups, the category a dialog files under, the link address
// check, the edit dialogs' "no change" rule, and what a click may open.
#include "models/asset_address.h"
#include "models/asset_categories.h"
#include "models/asset_draft.h"
#include "models/asset_types.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmo;
using namespace Qt::StringLiterals;

namespace {

// An asset of the category; std::nullopt: the key is missing.
Asset asset(std::optional<QString> category, const QString &name = u"a"_s, const QString &type = kLinkAssetType)
{
    Asset a;
    a.pathName = name;
    a.path = u"https://example.com/"_s + name;
    // The ID follows from the name, so assets with different names never share one: "Report" gets
    // "id-Report".
    a.assetID = u"id-"_s + name;
    a.type = type;
    // The optional is passed on as it is, so a missing key reaches the rules as std::nullopt and
    // stays distinct from an empty string.
    a.assetCategory = std::move(category);
    return a;
}

// Builds one asset per category in the given order and names each after its position: entry 1 gets
// the name "1" and the ID "id-1". Repeated categories therefore still give separate assets.
QList<Asset> assetsOf(const QList<std::optional<QString>> &categories)
{
    QList<Asset> out;
    for (qsizetype i = 0; i < categories.size(); ++i)
        out.append(asset(categories.at(i), QString::number(i)));
    return out;
}

// ----- category choices -----

struct ChoicesCase {
    const char *name;
    QList<std::optional<QString>> categories; // newest first
    QStringList expected;
};

class CategoryChoices : public ::testing::TestWithParam<ChoicesCase> {};

// The whole list is compared, so order counts as well as content. Docs, Videos, Docs gives Docs
// and Videos once each, then the special entries. A special entry that an asset already brought in
// keeps its place and is not appended again.
TEST_P(CategoryChoices, FollowFirstAppearanceThenTheTwoSpecialEntries)
{
    EXPECT_EQ(assetCategoryChoices(assetsOf(GetParam().categories)), GetParam().expected);
}

// The last argument names each test after its case. GoogleTest accepts only letters, digits and
// underscores there, and every name must be unique within the suite.
INSTANTIATE_TEST_SUITE_P(
    Assets, CategoryChoices,
    ::testing::Values(
        ChoicesCase{"DocsNoCategoryVideos", {u"Docs"_s, u"No category"_s, u"Videos"_s},
                    {u"Docs"_s, u"No category"_s, u"Videos"_s, u"Create new category"_s}},
        ChoicesCase{"NoAssets", {}, {u"Create new category"_s, u"No category"_s}},
        ChoicesCase{"RepeatsOnce", {u"Docs"_s, u"Videos"_s, u"Docs"_s},
                    {u"Docs"_s, u"Videos"_s, u"Create new category"_s, u"No category"_s}},
        ChoicesCase{"MissingOrEmptyKeyIsUncategorised", {std::nullopt, u""_s, u"Docs"_s},
                    {u"No category"_s, u"Docs"_s, u"Create new category"_s}},
        ChoicesCase{"StoredSpecialEntryListedOnce", {u"Create new category"_s},
                    {u"Create new category"_s, u"No category"_s}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(AssetCategoryChoices, AddingInANewCategoryAppendsItAfterTheExistingOnes)
{
    QList<Asset> assets = assetsOf({u"Docs"_s});
    QStringList choices = assetCategoryChoices(assets);
    // What addNewAsset does with a category the list lacks.
    if (!choices.contains(u"Media"_s))
        choices.append(u"Media"_s);
    // Media ends up behind the two special entries, not beside Docs, because it is appended to the
    // finished list. The parentheses are needed: the preprocessor would otherwise split the braced
    // list at its commas into extra macro arguments.
    EXPECT_EQ(choices, (QStringList{u"Docs"_s, u"Create new category"_s, u"No category"_s, u"Media"_s}));
}

// ----- the split of the column -----

TEST(AssetSplit, UncategorisedFirstThenGroupsInOrderOfFirstAppearance)
{
    const QList<Asset> assets = assetsOf({u"Videos"_s, u"No category"_s, u"Docs"_s, u"Videos"_s, std::nullopt,
                                          u"Docs"_s, u"No category"_s});
    const AssetSplit split = splitAssetsByCategory(assets);
    // The split holds positions in the input list, not assets, so it can only be read together
    // with that same list in the same order. Position 4 has no category key and lands with the two
    // "No category" entries at 1 and 6.
    EXPECT_EQ(split.uncategorised, (QList<int>{1, 4, 6}));
    // This must stop the test on a mismatch, because the at() calls below need both groups to
    // exist.
    ASSERT_EQ(split.groups.size(), 2);
    EXPECT_EQ(split.groups.at(0), (AssetGroup{u"Videos"_s, {0, 3}}));
    EXPECT_EQ(split.groups.at(1), (AssetGroup{u"Docs"_s, {2, 5}}));
}

// Two assets sharing a category would normally form a group; "No category" fills only the
// uncategorised list, even when nothing else is present.
TEST(AssetSplit, NoCategoryIsNeverAGroup)
{
    const AssetSplit split = splitAssetsByCategory(assetsOf({u"No category"_s, u"No category"_s}));
    EXPECT_EQ(split.uncategorised, (QList<int>{0, 1}));
    EXPECT_TRUE(split.groups.isEmpty());
}

// ----- the category a dialog files under -----

struct ChosenCase {
    const char *name;
    QString selected;
    QString typed;
    QString expected;
};

class ChosenCategory : public ::testing::TestWithParam<ChosenCase> {};

// The selected entry decides. The typed title counts only when "Create new category" is selected,
// so "ignored" has no effect beside "Docs".
TEST_P(ChosenCategory, IsTheChoiceOrTheTypedTitle)
{
    EXPECT_EQ(chosenAssetCategory(GetParam().selected, GetParam().typed), GetParam().expected);
}

// A typed title is kept with its blanks, so " Media " stays " Media ", while an empty one falls
// back to "Category".
INSTANTIATE_TEST_SUITE_P(
    Assets, ChosenCategory,
    ::testing::Values(ChosenCase{"Existing", u"Docs"_s, u"ignored"_s, u"Docs"_s},
                      ChosenCase{"Uncategorised", u"No category"_s, u""_s, u"No category"_s},
                      ChosenCase{"NewAsTyped", u"Create new category"_s, u" Media "_s, u" Media "_s},
                      ChosenCase{"NewWithoutTitle", u"Create new category"_s, u""_s, u"Category"_s}),
    [](const auto &info) { return std::string(info.param.name); });

// ----- the "https://" rule and the absolute-address check -----

struct AddressCase {
    const char *name;
    QString typed;
    // The address after the prefix rule. It is expected for refused input too, since the test
    // compares it before it looks at the outcome.
    QString shown;
    bool accepted;
};

class LinkAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(LinkAddress, IsPrefixedThenChecked)
{
    const AddressCase &c = GetParam();
    // No category is set on this draft, so an accepted link must come out under "No category".
    AssetDraft draft;
    draft.address = c.typed;
    draft.name = u"News"_s;
    const AssetSubmission s = submitNewLink(draft);
    EXPECT_EQ(s.shownAddress, c.shown);
    EXPECT_EQ(s.ok(), c.accepted);
    if (c.accepted) {
        EXPECT_EQ(s.path, c.shown);
        EXPECT_EQ(s.category, u"No category"_s);
    } else {
        EXPECT_EQ(s.message(), u"Please enter a valid url path"_s);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Assets, LinkAddress,
    ::testing::Values(
        AddressCase{"BareHost", u"example.com"_s, u"https://example.com"_s, true},
        AddressCase{"BlanksAround", u"  example.com "_s, u"https://example.com"_s, true},
        AddressCase{"AlreadyPrefixed", u"https://a.b/p?q=1#x"_s, u"https://a.b/p?q=1#x"_s, true},
        AddressCase{"OtherScheme", u"ftp://x"_s, u"https://ftp://x"_s, false},
        AddressCase{"PlainHttpGetsASecondScheme", u"http://example.com"_s, u"https://http://example.com"_s, false},
        AddressCase{"PrefixAlone", u"https://"_s, u"https://"_s, false},
        AddressCase{"Script", u"javascript:alert(1)"_s, u"https://javascript:alert(1)"_s, false},
        AddressCase{"PrefixInsideText", u"see https://a.b"_s, u"see https://a.b"_s, false},
        AddressCase{"PrefixInsidePath", u"www.x.org/https://y"_s, u"www.x.org/https://y"_s, false},
        AddressCase{"BlankInHost", u"exa mple.com"_s, u"https://exa mple.com"_s, false}),
    [](const auto &info) { return std::string(info.param.name); });

// ----- the edit dialogs -----

struct EditCase {
    const char *name;
    // Picks both the stored asset's type and the submit function, so the two always match.
    bool link;
    AssetDraft draft;
    AssetSubmission::Problem problem;
    QString path;     // expected when accepted
    QString pathName; // expected when accepted
    QString category; // expected when accepted
};

class EditRule : public ::testing::TestWithParam<EditCase> {};

// Each case edits the same stored asset: category Docs, name Report and the old address. An empty
// draft field means "keep the stored value", and a draft that changes nothing is refused with
// NoChange.
TEST_P(EditRule, KeepsWhatIsNotTypedAndRefusesNoChange)
{
    const EditCase &c = GetParam();
    Asset docs = asset(u"Docs"_s, u"Report"_s, c.link ? kLinkAssetType : kFileAssetType);
    // Replaces the address that asset() built from the name. It must stay equal to kOld, which the
    // accepted cases expect when no address is typed.
    docs.path = u"https://old.example/report"_s;
    const AssetSubmission s = c.link ? submitLinkEdit(c.draft, docs) : submitFileEdit(c.draft, docs);
    EXPECT_EQ(s.problem, c.problem);
    // A refused edit is judged by its problem alone, which is why those cases leave the three
    // expected values empty.
    if (s.ok()) {
        EXPECT_EQ(s.path, c.path);
        EXPECT_EQ(s.pathName, c.pathName);
        EXPECT_EQ(s.category, c.category);
    }
}

// Passing {} for the address or name stands for a field the user left alone. The new title matters
// only together with "Create new category".
AssetDraft draftOf(QString address, QString name, QString selected, QString newTitle = {})
{
    AssetDraft d;
    d.address = std::move(address);
    d.name = std::move(name);
    d.selectedCategory = std::move(selected);
    d.newCategoryTitle = std::move(newTitle);
    return d;
}

using P = AssetSubmission::Problem;
const QString kOld = u"https://old.example/report"_s;

// Selecting Docs again is no change, but another category alone is enough for an edit. Names are
// trimmed, so " Annual " is stored as "Annual", and a name of blanks only counts as not typed. A
// new category may not carry the title of the drop-down's own entry.
INSTANTIATE_TEST_SUITE_P(
    Assets, EditRule,
    ::testing::Values(
        EditCase{"LinkUntouched", true, draftOf({}, {}, u"Docs"_s), P::NoChange, {}, {}, {}},
        EditCase{"FileUntouched", false, draftOf({}, {}, u"Docs"_s), P::NoChange, {}, {}, {}},
        EditCase{"LinkOtherCategoryOnly", true, draftOf({}, {}, u"No category"_s), P::None, kOld, u"Report"_s,
                 u"No category"_s},
        EditCase{"LinkNewName", true, draftOf({}, u" Annual "_s, u"Docs"_s), P::None, kOld, u"Annual"_s, u"Docs"_s},
        EditCase{"LinkBlanksKeepTheName", true, draftOf({}, u"  "_s, u"Docs"_s), P::None, kOld, u"Report"_s,
                 u"Docs"_s},
        EditCase{"LinkNewAddressPrefixed", true, draftOf(u"new.example"_s, {}, u"Docs"_s), P::None,
                 u"https://new.example"_s, u"Report"_s, u"Docs"_s},
        EditCase{"LinkBadAddress", true, draftOf(u"see https://a.b"_s, {}, u"Docs"_s), P::InvalidAddress, {}, {}, {}},
        EditCase{"FileNewCategoryUntitled", false, draftOf({}, {}, u"Create new category"_s), P::None, kOld,
                 u"Report"_s, u"Category"_s},
        EditCase{"FileNewCategoryTitled", false, draftOf({}, {}, u"Create new category"_s, u"Papers"_s), P::None,
                 kOld, u"Report"_s, u"Papers"_s},
        EditCase{"ReservedTitleRefused", false, draftOf({}, {}, u"Create new category"_s, u"Create new category"_s),
                 P::ReservedCategory, {}, {}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CategoryRename, RefusesOnlyTheDropDownsOwnEntry)
{
    EXPECT_EQ(submitCategoryRename(u"Create new category"_s).problem, P::ReservedCategory);
    // Blanks around the reserved title do not get it past the check.
    EXPECT_EQ(submitCategoryRename(u" Create new category "_s).message(), u"Please enter a valid category name"_s);
    EXPECT_TRUE(submitCategoryRename(u"No category"_s).ok());
    // An accepted name keeps its blanks: the trailing one in "Papers " is still there.
    EXPECT_EQ(submitCategoryRename(u"Papers "_s).category, u"Papers "_s);
}

TEST(NewLink, RefusesTheReservedCategoryTitle)
{
    AssetDraft d = draftOf(u"example.com"_s, u"News"_s, u"Create new category"_s, u"Create new category"_s);
    const AssetSubmission s = submitNewLink(d);
    EXPECT_EQ(s.problem, P::ReservedCategory);
    // The prefixed address is filled in even though the submission fails on its category.
    EXPECT_EQ(s.shownAddress, u"https://example.com"_s);
}

// ----- what a click may open -----

class OpenableAddress : public ::testing::Test {
protected:
    // Builds a file store at data/files with one real file inside it, and another real file
    // outside it. A fatal failure here keeps the test body from running, so no address is judged
    // against a half-built tree.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = dir.filePath(u"data/files"_s);
        ASSERT_TRUE(QDir().mkpath(root + u"/assetFiles/abc"_s));
        inside = root + u"/assetFiles/abc/report.pdf"_s;
        // This file has to exist, so that a refusal comes from where it lies and not from its
        // absence.
        outside = dir.filePath(u"secret.txt"_s);
        write(inside);
        write(outside);
    }
    static void write(const QString &path)
    {
        QFile f(path);
        // Assertions that return early work only in a void function, and this one leaves just
        // write(), not its caller.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    bool opens(const QString &address) const { return openableAssetAddress(address, root).has_value(); }

    QTemporaryDir dir;
    QString root;
    QString inside;
    QString outside;
};

TEST_F(OpenableAddress, WebAndMailAddressesOpen)
{
    EXPECT_TRUE(opens(u"https://example.com/a"_s));
    EXPECT_TRUE(opens(u"HTTP://example.com"_s));
    EXPECT_TRUE(opens(u"mailto:someone@example.com"_s));
}

TEST_F(OpenableAddress, OtherSchemesDoNot)
{
    // Besides foreign schemes, the list holds a prefix without a host, plain text and an empty
    // string. The failing address is printed, since one loop covers them all.
    for (const QString &address : {u"ftp://example.com/x"_s, u"javascript:alert(1)"_s, u"velmo-custom://run"_s,
                                   u"smb://host/share"_s, u"https://"_s, u"not an address"_s, u""_s})
        EXPECT_FALSE(opens(address)) << address.toStdString();
}

TEST_F(OpenableAddress, StoredFilesOpenOnlyInsideTheFileStore)
{
    EXPECT_TRUE(opens(QUrl::fromLocalFile(inside).toString()));
    EXPECT_FALSE(opens(QUrl::fromLocalFile(outside).toString()));
    // ".." that leads out of the store.
    EXPECT_FALSE(opens(u"file://"_s + root + u"/assetFiles/abc/../../../secret.txt"_s));
    // A link inside the store that points out of it.
    ASSERT_TRUE(QFile::link(outside, root + u"/assetFiles/abc/link.txt"_s));
    // The link's own path lies inside the store, so comparing that path alone would accept it. The
    // refusal depends on following the link to its target.
    EXPECT_FALSE(opens(QUrl::fromLocalFile(root + u"/assetFiles/abc/link.txt"_s).toString()));
    // A file that is not there, and a file URL naming another host.
    EXPECT_FALSE(opens(QUrl::fromLocalFile(root + u"/assetFiles/abc/gone.pdf"_s).toString()));
    // The path part names the existing file inside the store, so only the host can cause the
    // refusal.
    EXPECT_FALSE(opens(u"file://otherhost"_s + inside));
    // A sibling directory whose name starts like the store's.
    ASSERT_TRUE(QDir().mkpath(dir.filePath(u"data/files2"_s)));
    write(dir.filePath(u"data/files2/x.pdf"_s));
    // The path begins with the same characters as the root, "data/files", so a bare prefix
    // comparison without a separator would let it through.
    EXPECT_FALSE(opens(QUrl::fromLocalFile(dir.filePath(u"data/files2/x.pdf"_s)).toString()));
}

} // namespace

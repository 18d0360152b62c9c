// The asset operations against the real embedded store, with three members
// whose copies all receive every change.
#include "support/assets_fixture.h"

#include "models/asset_categories.h"

#include <QUrl>

#include <sqlite3.h>

using namespace velmo;
using namespace velmo::test;
using namespace Qt::StringLiterals;

namespace {

// Adds to the shared fixture a way to make the store fail on purpose. Tests that need stored
// assets must seed them before calling refuseWrites(), since nothing here turns writing on again.
class AssetOperations : public AssetsFixture {
protected:
    // From now on the database refuses every write; reads go on.
    void refuseWrites()
    {
        // query_only is a setting of this SQLite connection, not of the database file, so it holds
        // for later statements on the same connection until it is switched off or the connection
        // closes.
        runTask(harness.database->run(
            [](sqlite3 *db) { sqlite3_exec(db, "PRAGMA query_only = ON", nullptr, nullptr, nullptr); }));
    }
};

TEST_F(AssetOperations, AddingWritesEveryCopyUnderOneIdAndListsItOnce)
{
    load();
    runTask(assets->addNewAsset(u"Media"_s, u"https://example.com/a"_s, u"News"_s, u"linkAssetType"_s));
    // The stored copies are looked at only after settle(); the same order is kept in the tests
    // below wherever a copy is read back.
    settle();
    ASSERT_EQ(assets->assets().size(), 1);
    const Asset listed = assets->assets().at(0);
    const QString id = listed.assetID.value_or(QString());
    ASSERT_FALSE(id.isEmpty());
    for (const QString &uid : uids) {
        const DocumentList docs = storedAll(uid);
        ASSERT_EQ(docs.size(), 1) << uid.toStdString();
        // The document id has to equal the asset's own assetID in each copy, because edits and
        // deletes name an asset by that one id. The next check compares the whole asset, not only
        // its id.
        EXPECT_EQ(docs.at(0).id, id);
        EXPECT_EQ(Asset::fromSnap(docs.at(0)), listed);
    }
    EXPECT_EQ(listed.created.value_or(QString()).size(), 10);
    // Without a reload the new category stands at the end, after the two fixed entries. A load
    // orders the list differently, as the renaming test shows.
    EXPECT_EQ(assets->assetCategories()(),
              (QList<QString>{u"Create new category"_s, u"No category"_s, u"Media"_s}));
    load();
    EXPECT_EQ(listedIds(), QStringList{id});
}

TEST_F(AssetOperations, EditingMovesTheAssetToTheTopAlsoAfterReloading)
{
    // The stamps fall from 1600000003 to 1600000001 and the list shows the highest first, so
    // "oldest" starts at the bottom and has the longest way to move.
    seed(u"newest"_s, u"Docs"_s, u"1600000003"_s);
    seed(u"middle"_s, u"Docs"_s, u"1600000002"_s);
    seed(u"oldest"_s, u"Videos"_s, u"1600000001"_s);
    load();
    ASSERT_EQ(listedIds(), (QStringList{u"newest"_s, u"middle"_s, u"oldest"_s}));
    runTask(assets->editAsset(u"Docs"_s, u"oldest"_s, u"https://example.com/new"_s, u"Renamed"_s,
                              u"linkAssetType"_s));
    // Checked before settle() and without a reload: the list in memory must already have the new
    // order when the edit returns.
    EXPECT_EQ(listedIds(), (QStringList{u"oldest"_s, u"newest"_s, u"middle"_s}));
    settle();
    for (const QString &uid : uids) {
        const Asset a = Asset::fromSnap(stored(uid, u"oldest"_s));
        EXPECT_EQ(a.pathName, u"Renamed"_s);
        EXPECT_EQ(a.assetCategory, u"Docs"_s);
        // This compares strings, which agrees with numeric order only while both stamps have the
        // same number of digits: "999" would sort above "1600000003". The ten-character check in
        // the adding test guards that length.
        EXPECT_GT(a.created.value_or(QString()), u"1600000003"_s);
    }
    // The reload takes the order from the stored stamps, so it would put "oldest" last again if
    // the edit had moved it only in memory.
    load();
    EXPECT_EQ(listedIds(), (QStringList{u"oldest"_s, u"newest"_s, u"middle"_s}));
}

TEST_F(AssetOperations, RenamingChangesOnlyThatCategoryInEveryCopy)
{
    seed(u"a"_s, u"Docs"_s, u"1600000004"_s);
    seed(u"b"_s, u"Videos"_s, u"1600000003"_s);
    seed(u"c"_s, u"Docs"_s, u"1600000002"_s);
    seed(u"d"_s, u"No category"_s, u"1600000001"_s);
    load();
    // The new name comes first and the old one second. The two "Docs" assets have a "Videos" one
    // between them, so the rename cannot pass by touching only neighbours or the first match.
    runTask(assets->editCategoryName(u"Papers"_s, u"Docs"_s));
    settle();
    for (const QString &uid : uids) {
        EXPECT_EQ(Asset::fromSnap(stored(uid, u"a"_s)).assetCategory, u"Papers"_s);
        EXPECT_EQ(Asset::fromSnap(stored(uid, u"c"_s)).assetCategory, u"Papers"_s);
        EXPECT_EQ(Asset::fromSnap(stored(uid, u"b"_s)).assetCategory, u"Videos"_s);
        EXPECT_EQ(Asset::fromSnap(stored(uid, u"d"_s)).assetCategory, u"No category"_s);
    }
    // The drop-down keeps its list until the next load.
    EXPECT_TRUE(assets->assetCategories()().contains(u"Docs"_s));
    load();
    // Newest first, the assets give Papers, Videos, Papers, No category; the second Papers is not
    // repeated, and the entry for creating a category closes the list.
    EXPECT_EQ(assets->assetCategories()(),
              (QList<QString>{u"Papers"_s, u"Videos"_s, u"No category"_s, u"Create new category"_s}));
}

TEST_F(AssetOperations, RenamingToAnExistingNameMergesAndToNoCategoryUncategorises)
{
    seed(u"a"_s, u"Docs"_s, u"1600000003"_s);
    seed(u"b"_s, u"Videos"_s, u"1600000002"_s);
    seed(u"c"_s, u"Drafts"_s, u"1600000001"_s);
    load();
    runTask(assets->editCategoryName(u"Videos"_s, u"Docs"_s));
    runTask(assets->editCategoryName(u"No category"_s, u"Drafts"_s));
    settle();
    load();
    // Asset a joins b under "Videos", which makes one group of two rows, and c leaves "Drafts" for
    // the uncategorised rows. Neither old name may survive as an empty group.
    const AssetSplit split = splitAssetsByCategory(assets->assets()());
    ASSERT_EQ(split.groups.size(), 1);
    EXPECT_EQ(split.groups.at(0).category, u"Videos"_s);
    EXPECT_EQ(split.groups.at(0).rows.size(), 2);
    EXPECT_EQ(split.uncategorised.size(), 1);
}

TEST_F(AssetOperations, TheDropDownsOwnEntryNeverReachesAStoredAsset)
{
    seed(u"a"_s, u"Docs"_s, u"1600000001"_s);
    load();
    runTask(assets->addNewAsset(u"Create new category"_s, u"https://x.org"_s, u"x"_s, u"linkAssetType"_s));
    EXPECT_EQ(lastError(), u"Please enter a valid category name"_s);
    // No message is checked for these two calls. They are judged by the result: still one document
    // in each copy, and its category still "Docs" there and in the list.
    runTask(assets->editCategoryName(u"Create new category"_s, u"Docs"_s));
    runTask(assets->editAsset(u"Create new category"_s, u"a"_s, u"https://x.org"_s, u"x"_s, u"linkAssetType"_s));
    settle();
    for (const QString &uid : uids) {
        ASSERT_EQ(storedAll(uid).size(), 1);
        EXPECT_EQ(Asset::fromSnap(stored(uid, u"a"_s)).assetCategory, u"Docs"_s);
    }
    EXPECT_EQ(assets->assets().at(0).assetCategory, u"Docs"_s);
}

TEST_F(AssetOperations, DeletingRemovesEveryCopyAndKeepsTheStoredFile)
{
    assets->uploadAssetFiles({localFile(u"report.pdf"_s, "report")});
    // The download address is filled in only when the upload ends, so it must not be read for the
    // new asset before the files are ready.
    ASSERT_TRUE(waitUntil([this] { return assets->assetFilesReady(); }));
    const AssetFile file = assets->assetFiles().at(0);
    runTask(assets->addNewAsset(u"No category"_s, file.urlDownload, file.filename, u"fileAssetType"_s));
    settle();
    // The id has to be taken now, because the list is empty once the asset is deleted.
    const QString id = assets->assets().at(0).assetID.value_or(QString());
    runTask(assets->deleteProjectAsset(id));
    EXPECT_TRUE(assets->assets().isEmpty());
    settle();
    for (const QString &uid : uids)
        EXPECT_FALSE(stored(uid, id).exists) << uid.toStdString();
    EXPECT_TRUE(QFileInfo::exists(QUrl(file.urlDownload).toLocalFile()));
    EXPECT_EQ(storedUploads(), 1);
}

TEST_F(AssetOperations, SameNamePicksUploadOnce)
{
    // The two picks differ in folder but share the file name, which is the key for both the entry
    // and its progress. The later pick wins, so the stored bytes must be "second".
    assets->uploadAssetFiles({localFile(u"a/report.pdf"_s, "first"), localFile(u"b/report.pdf"_s, "second")});
    ASSERT_TRUE(waitUntil([this] { return assets->assetFilesReady(); }));
    ASSERT_EQ(assets->assetFiles().size(), 1);
    const AssetFile file = assets->assetFiles().at(0);
    EXPECT_EQ(file.filename, u"report.pdf"_s);
    QFile stored(QUrl(file.urlDownload).toLocalFile());
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), QByteArray("second"));
    EXPECT_EQ(storedUploads(), 1);
    EXPECT_EQ(assets->assetFileProgress().get(u"report.pdf"_s), 100);
}

TEST_F(AssetOperations, ProgressIsRecordedFromEveryEventAndTheAddressOnlyAtTheEnd)
{
    // Ten chunks of the store's 4096 bytes.
    const QString path = localFile(u"big.bin"_s, QByteArray(40960, 'x'));
    QList<std::pair<int, bool>> seen; // percentage, address known
    // The observer is in place before the upload starts, so that early events are not missed. The
    // default of -1 marks a name without progress yet, and the loop below skips it.
    assets->assetFileProgress().observe(assets.get(), [&] {
        if (!assets->assetFiles().isEmpty())
            seen.append({assets->assetFileProgress().get(u"big.bin"_s, -1),
                         !assets->assetFiles().at(0).urlDownload.isEmpty()});
    });
    assets->uploadAssetFiles({path});
    ASSERT_TRUE(waitUntil([this] { return assets->assetFilesReady(); }));
    int partial = 0;
    for (const auto &[percent, known] : seen) {
        if (percent > 0 && percent < 100) {
            ++partial;
            EXPECT_FALSE(known);
        }
    }
    // Ten equal chunks can give nine values strictly between 0 and 100 (10, 20 and so on to 90);
    // asking for five leaves room for steps that are not seen separately.
    EXPECT_GE(partial, 5);
    EXPECT_EQ(assets->assetFileProgress().get(u"big.bin"_s), 100);
}

TEST_F(AssetOperations, AFileRemovedFromTheDialogIsNotFiled)
{
    assets->uploadAssetFiles({localFile(u"a.pdf"_s, "a"), localFile(u"b.pdf"_s, "b")});
    ASSERT_TRUE(waitUntil([this] { return assets->assetFilesReady(); }));
    assets->removeAssetFile(u"a.pdf"_s);
    ASSERT_EQ(assets->assetFiles().size(), 1);
    EXPECT_EQ(assets->assetFiles().at(0).filename, u"b.pdf"_s);
    assets->clearAssetFiles();
    EXPECT_TRUE(assets->assetFiles().isEmpty());
    // A name keeps its last percentage after the dialog.
    EXPECT_EQ(assets->assetFileProgress().get(u"a.pdf"_s), 100);
}

// Writes that were started and failed (the database refuses every write) are
// reported, and the list goes back to what the store holds.
TEST_F(AssetOperations, FailedWritesAreReportedAndTheListShowsWhatIsStored)
{
    seed(u"older"_s, u"Docs"_s, u"1600000002"_s);
    seed(u"oldest"_s, u"Docs"_s, u"1600000001"_s);
    load();
    refuseWrites();
    runTask(assets->addNewAsset(u"Docs"_s, u"https://example.com/n"_s, u"New"_s, u"linkAssetType"_s));
    settle();
    EXPECT_EQ(lastError(), u"Something went wrong, Please try again"_s);
    // The list is read back from the store after the failure, so its content is compared only once
    // loading has ended.
    ASSERT_TRUE(waitUntil([this] { return !assets->loading()(); }));
    EXPECT_EQ(listedIds(), (QStringList{u"older"_s, u"oldest"_s}));

    // The edited asset moves to the top before any write is waited for. Refused
    // writes can fail, and the list be read back, before editAsset even returns,
    // so the move is checked among the lists shown, not after the call.
    QList<QStringList> shown;
    // Declared after the list the callback appends to, so it is destroyed first.
    QObject watcher;
    assets->assets().observe(&watcher, [&] { shown.append(listedIds()); });
    // A QCoro task starts running when it is called, up to its first suspension, so the move can
    // be checked before the task is waited for. The task can only be moved, hence std::move below.
    QCoro::Task<> edit =
        assets->editAsset(u"Docs"_s, u"oldest"_s, u"https://example.com/o"_s, u"Edited"_s, u"linkAssetType"_s);
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.first(), (QStringList{u"oldest"_s, u"older"_s}));
    runTask(std::move(edit));
    settle();
    // Waiting for the order as well as for loading to end keeps the test from going on at a moment
    // when nothing is loading but the edited order is still shown.
    ASSERT_TRUE(waitUntil([this] { return !assets->loading()() && listedIds().first() == u"older"_s; }));
    // The seeded name is back in the list, so "Edited" was undone along with the move.
    EXPECT_EQ(assets->assets().at(1).pathName, u"oldest"_s);
}

} // namespace

// Posting notes into every member's copy, against the real embedded store and
// real files, with two local accounts as members.
#include "controllers/notes_controller.h"
#include "controllers/profile_controller.h"
#include "controllers/project_controller.h"
#include "core/store_test_fixture.h"
#include "files/local_file_store.h"
#include "services/snack_bars.h"
#include "shell/snack_bar_presenter.h"
#include "state/platform.h"
#include "state/service_locator.h"
#include "support/desktop_services.h"
#include "support/project_seed.h"
#include "values/paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <memory>

using namespace velmo;
using namespace velmo::test;
using namespace Qt::StringLiterals;

namespace {

// The real store, keeping a log of the documents added through it (what each
// added note held, in the order the adds started).
class LoggingStore : public DocumentStore {
public:
    // The log is kept by reference, so the list handed in must outlive this store. The inner store
    // is shared and does all the actual reading and writing.
    LoggingStore(std::shared_ptr<DocumentStore> inner, QStringList &log) : m_inner(std::move(inner)), m_log(log) {}

    // Filled before the inner store is called, so an add that fails later on still counts here. A
    // test that expects no write at all can therefore check that this is empty.
    QList<QVariantMap> added;

    // Apart from add, the calls pass straight to the inner store and leave no trace in the log, so
    // only notes written with add can be counted or ordered by the tests.
    QCoro::Task<Document> read(DocumentPath path) override { return m_inner->read(std::move(path)); }
    QCoro::Task<bool> exists(DocumentPath path) override { return m_inner->exists(std::move(path)); }
    QCoro::Task<> replace(DocumentPath path, QVariantMap data) override
    {
        return m_inner->replace(std::move(path), std::move(data));
    }
    QCoro::Task<> update(DocumentPath path, QVariantMap data) override
    {
        return m_inner->update(std::move(path), std::move(data));
    }
    QCoro::Task<> merge(DocumentPath path, QVariantMap data) override
    {
        return m_inner->merge(std::move(path), std::move(data));
    }
    QCoro::Task<> remove(DocumentPath path) override { return m_inner->remove(std::move(path)); }
    // This is a plain function returning the inner task, not a coroutine, so both records are made
    // at the moment of the call, before the inner store does anything. The data has to be copied
    // into the list before it is moved on, or the list would hold an empty map.
    QCoro::Task<QString> add(CollectionPath collection, QVariantMap data) override
    {
        m_log.append(u"add "_s + collection.toString());
        added.append(data);
        return m_inner->add(std::move(collection), std::move(data));
    }
    QString newId(const CollectionPath &collection) override { return m_inner->newId(collection); }
    QCoro::Task<DocumentList> list(CollectionPath collection) override { return m_inner->list(std::move(collection)); }
    QCoro::Task<DocumentList> query(CollectionPath collection, QString key, SortOrder order) override
    {
        return m_inner->query(std::move(collection), std::move(key), order);
    }
    QCoro::Task<LocatedDocumentList> listUserProjects(QString uid) override
    {
        return m_inner->listUserProjects(std::move(uid));
    }

private:
    std::shared_ptr<DocumentStore> m_inner;
    QStringList &m_log;
};

// A project "proj" of department "dep" opened by "me" (Mia), with "you" (Yuri) as
// the second member; both copies hold the member list.
class NotesPosting : public ::testing::Test {
protected:
    // The order matters: old services are dropped first, and the platform is registered before the
    // controllers are created, so that a lookup through the locator finds the logging store and
    // these files. The notes controller comes last because it is built from the other two.
    void SetUp() override
    {
        resetServices();
        logging = std::make_shared<LoggingStore>(harness.store, log);
        files = std::make_shared<LocalFileStore>(harness.dir.filePath(u"files"_s), 4096);
        auto p = std::make_shared<Platform>();
        p->store = logging;
        p->files = files;
        ServiceLocator::instance().put(p, true);
        profile = ServiceLocator::instance().findOrCreate<ProfileController>();
        profile->showUser(User::fromMap({{u"name"_s, u"Mia"_s}, {u"uid"_s, me}}));
        projects = ServiceLocator::instance().findOrCreate<ProjectController>();
        projects->pointAt(u"dep"_s, u"proj"_s, me);
        notes = std::make_shared<NotesController>(projects, profile);
        // Change signals go into the same log as the store's adds, which lets a test compare the
        // order of the two. The controller is also the context object, so the connection ends with
        // it.
        QObject::connect(notes.get(), &NotesController::noteChanged, notes.get(), [this](int index) {
            log.append(u"changed %1"_s.arg(index));
        });
    }
    // Writes may still be running when a test body ends, also after a failed ASSERT, so they are
    // waited for before the controller is released and the services are reset.
    void TearDown() override
    {
        settle();
        notes.reset();
        resetServices();
    }

    // Seeding is given the harness store and not the logging one, so what it writes there is not
    // mistaken for a posted note. A uid other than "me" gets the name Yuri.
    void withMembers(const QStringList &uids)
    {
        QList<QVariantMap> members;
        for (const QString &uid : uids)
            members.append({{u"uid"_s, uid}, {u"username"_s, uid == me ? u"Mia"_s : u"Yuri"_s}});
        seedMembers(*projects, *harness.store, members);
    }
    // Waits for the post to end and for the count of pending writes to reach zero; tests call it
    // before they look at stored copies. A timeout fails the test but lets it go on, so teardown
    // still completes. In posting()() the first call gives the observable and the second reads its
    // value.
    void settle()
    {
        if (notes) {
            EXPECT_TRUE(waitUntil([this] { return !notes->posting()() && notes->pendingWrites() == 0; }, 20000));
        }
    }
    // Reads one member's own copy, past the logging store. Ascending createdAt puts the newest
    // note last, which is what callers of last() rely on.
    DocumentList storedNotes(const QString &uid)
    {
        return runTask(harness.store->query(paths::comments(uid, u"dep"_s, u"proj"_s), u"createdAt"_s,
                                            SortOrder::Ascending));
    }
    // The relative path may contain folders, so two files can share a name, as a/report.pdf and
    // b/report.pdf do. QFile does not create folders, hence mkpath first. The file is closed when
    // it goes out of scope on return, so the bytes are written out before the caller uses the
    // path.
    QString localFile(const QString &relativePath, const QByteArray &contents)
    {
        const QString path = harness.dir.filePath(u"picked/"_s + relativePath);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contents);
        return path;
    }
    // An address that is not a local file, or a file that cannot be opened, gives an empty array.
    // That looks the same as an empty file, so the tests compare with contents that are not empty.
    static QByteArray contentsAt(const QString &url)
    {
        QFile f(QUrl(url).toLocalFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Counts regular files at any depth below the store's "files" folder, and gives 0 if that
    // folder does not exist. This reveals stored files that no note points to.
    int storedObjects() const
    {
        int n = 0;
        QDirIterator it(files->root() + u"/files"_s, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            ++n;
        }
        return n;
    }

    const QString me = u"me"_s;
    const QString you = u"you"_s;
    const QDateTime now = QDateTime(QDate(2030, 3, 7), QTime(10, 30));
    StoreHarness harness;
    // Members are destroyed in reverse order, so the log, declared ahead of the logging store, is
    // still there when the fixture lets go of that store.
    QStringList log;
    std::shared_ptr<LoggingStore> logging;
    std::shared_ptr<LocalFileStore> files;
    std::shared_ptr<ProfileController> profile;
    std::shared_ptr<ProjectController> projects;
    std::shared_ptr<NotesController> notes;
};

TEST_F(NotesPosting, TextNoteIsShownAtOnceAndWrittenToEveryMember)
{
    withMembers({me, you});
    // An older note already stored: the new one is read back after it.
    Comment older;
    older.type = u"text"_s;
    older.comment = u"Older note"_s;
    older.username = u"Yuri"_s;
    older.createdAt = now.addDays(-1);
    // Only Mia's copy gets the older note, which is why the loop below expects two notes for "me"
    // and one for "you".
    runTask(harness.store->add(paths::comments(me, u"dep"_s, u"proj"_s), older.toJson()));
    runTask(notes->getProjectComments());
    ASSERT_EQ(notes->comments().size(), 1);

    runTask(notes->addNewComment(u"Lens polished"_s, now, u"Mia"_s));
    // Checked before settle(), so the new note has to be in the local list whether or not the
    // member writes are done.
    ASSERT_EQ(notes->comments().size(), 2);
    EXPECT_EQ(notes->comments().at(1).comment, u"Lens polished"_s);
    settle();

    for (const QString &uid : {me, you}) {
        const DocumentList stored = storedNotes(uid);
        ASSERT_EQ(stored.size(), uid == me ? 2 : 1) << uid.toStdString();
        const QVariantMap doc = stored.last().data;
        // A text note is stored with all five keys, the file map included but without a value.
        // Since value() gives an invalid QVariant for a missing key too, contains() is needed to
        // tell the two cases apart.
        EXPECT_EQ(doc.keys().size(), 5);
        EXPECT_EQ(doc.value(u"type"_s).toString(), u"text"_s);
        EXPECT_EQ(doc.value(u"comment"_s).toString(), u"Lens polished"_s);
        EXPECT_EQ(doc.value(u"username"_s).toString(), u"Mia"_s);
        EXPECT_TRUE(doc.contains(u"fileNameAndDownloadUrl"_s));
        EXPECT_FALSE(doc.value(u"fileNameAndDownloadUrl"_s).isValid());
        // QDateTime compares points in time, so a timestamp that comes back in UTC still equals
        // the local one that was posted.
        EXPECT_EQ(doc.value(u"createdAt"_s).toDateTime(), now);
    }
    // Reading again must replace the local list. If it appended instead, the notes already shown
    // would appear twice and the size would not be 2.
    runTask(notes->getProjectComments());
    ASSERT_EQ(notes->comments().size(), 2);
    EXPECT_EQ(notes->comments().at(0).comment, u"Older note"_s);
    EXPECT_EQ(notes->comments().at(1).comment, u"Lens polished"_s);
}

TEST_F(NotesPosting, WithOneMemberEachPostWritesOneDocument)
{
    withMembers({me});
    runTask(notes->addNewComment(u"Only me here"_s, now, u"Mia"_s));
    runTask(notes->addNewCommentFile(u"A file"_s, now, {localFile(u"a.txt"_s, "a")}, u"Mia"_s));
    settle();
    EXPECT_EQ(storedNotes(me).size(), 2);
    // The first check sees only Mia's copy; this one counts adds to any collection, so a stray
    // write to another member would show up here.
    EXPECT_EQ(logging->added.size(), 2);
}

TEST_F(NotesPosting, FileNoteReachesEveryCopyOnlyWithEveryAddress)
{
    withMembers({me, you});
    // The drawing has 163840 bytes against 12288 for the photo; the check for a progress value
    // strictly between 0 and 100 further down relies on this larger file.
    const QString drawing = localFile(u"drawing.pdf"_s, QByteArray(40 * 4096, 'd'));
    const QString photo = localFile(u"photo.png"_s, QByteArray(3 * 4096, 'p'));
    notes->attachFiles({drawing, photo});
    QList<int> progressSeen;
    // The observer runs on changes to the whole map, so progress of the photo records the
    // drawing's current value again, and -1 stands for no entry yet. The observer lives as long as
    // the controller while the list is local, so the post must settle within this body.
    notes->commentFileProgress().observe(notes.get(), [&] {
        progressSeen.append(notes->commentFileProgress().get(u"drawing.pdf"_s, -1));
    });

    runTask(notes->submitComment(u"Drawings for review"_s, now));
    settle();

    // The attachments left the composer when the post started.
    EXPECT_TRUE(notes->commentFiles().isEmpty());
    // Progress was recorded on the way, not only at the end.
    EXPECT_TRUE(std::any_of(progressSeen.begin(), progressSeen.end(), [](int p) { return p > 0 && p < 100; }));
    EXPECT_EQ(notes->commentFileProgress().get(u"drawing.pdf"_s), 100);
    EXPECT_EQ(notes->commentFileProgress().get(u"photo.png"_s), 100);

    // Both addresses arrived before the first member write started.
    const qsizetype firstAdd =
        std::find_if(log.cbegin(), log.cend(), [](const QString &e) { return e.startsWith(u"add "_s); }) - log.cbegin();
    // With no add in the log, find_if returns the end and firstAdd equals the size, so this stops
    // the test before the slice below could pass for the wrong reason.
    ASSERT_LT(firstAdd, log.size());
    EXPECT_EQ(log.mid(0, firstAdd).filter(u"changed"_s).size(), 2 + 1) << log.join(u"; "_s).toStdString();
    ASSERT_EQ(logging->added.size(), 2);

    // A note without a file map becomes an empty map here, so the key check fails cleanly.
    // QVariantMap sorts its keys, so the expected order does not depend on which upload ended
    // first.
    const QVariantMap local = notes->comments().value().last().fileNameAndDownloadUrl.value_or(QVariantMap());
    ASSERT_EQ(local.keys(), (QStringList{u"drawing.pdf"_s, u"photo.png"_s}));
    EXPECT_EQ(contentsAt(local.value(u"drawing.pdf"_s).toString()), QByteArray(40 * 4096, 'd'));
    EXPECT_EQ(contentsAt(local.value(u"photo.png"_s).toString()), QByteArray(3 * 4096, 'p'));
    for (const QString &uid : {me, you}) {
        const DocumentList stored = storedNotes(uid);
        ASSERT_EQ(stored.size(), 1) << uid.toStdString();
        EXPECT_EQ(stored.first().data.value(u"type"_s).toString(), u"file"_s);
        // The whole map is compared, so both members must hold the very same addresses and share
        // one stored file per attachment.
        EXPECT_EQ(stored.first().data.value(u"fileNameAndDownloadUrl"_s).toMap(), local);
    }
    // The sizes are known without asking the store again.
    EXPECT_EQ(notes->fileSizes().get(local.value(u"drawing.pdf"_s).toString()), 40 * 4096);
}

TEST_F(NotesPosting, TwoAttachmentsOfOneNameKeepOneEntryAndTwoStoredFiles)
{
    withMembers({me, you});
    const QString first = localFile(u"a/report.pdf"_s, "first version");
    const QString second = localFile(u"b/report.pdf"_s, "second version");
    runTask(notes->addNewCommentFile(u"Two reports"_s, now, {first, second}, u"Mia"_s));
    settle();

    const QVariantMap local = notes->comments().value().last().fileNameAndDownloadUrl.value_or(QVariantMap());
    // The map is keyed by file name without its folder, so two attachments leave a single key,
    // while the count of stored files below still has to be 2.
    ASSERT_EQ(local.keys(), QStringList{u"report.pdf"_s});
    // The later attachment's address, and the first one's bytes are not overwritten.
    EXPECT_EQ(contentsAt(local.value(u"report.pdf"_s).toString()), QByteArray("second version"));
    EXPECT_EQ(storedObjects(), 2);
    EXPECT_EQ(storedNotes(you).first().data.value(u"fileNameAndDownloadUrl"_s).toMap(), local);
}

TEST_F(NotesPosting, FailedUploadWritesNothingAndKeepsTheFilesThatArrived)
{
    withMembers({me, you});
    const QString good = localFile(u"minutes.txt"_s, "minutes");
    // Nothing creates this path, so the second upload cannot read its file. The good file comes
    // first in the list.
    const QString missing = harness.dir.filePath(u"nowhere/ghost.pdf"_s);
    runTask(notes->addNewCommentFile(u"With a ghost"_s, now, {good, missing}, u"Mia"_s));
    settle();

    EXPECT_EQ(snackBars().last().message, kSomethingWentWrong);
    EXPECT_FALSE(snackBars().last().success);
    // One failed attachment stops the note for both members, yet the local list keeps it with the
    // address that did arrive.
    EXPECT_TRUE(logging->added.isEmpty());
    EXPECT_TRUE(storedNotes(me).isEmpty());
    EXPECT_TRUE(storedNotes(you).isEmpty());
    ASSERT_EQ(notes->comments().size(), 1);
    const QVariantMap local = notes->comments().value().last().fileNameAndDownloadUrl.value_or(QVariantMap());
    ASSERT_EQ(local.keys(), QStringList{u"minutes.txt"_s});
    EXPECT_EQ(contentsAt(local.value(u"minutes.txt"_s).toString()), QByteArray("minutes"));
}

TEST_F(NotesPosting, TrimmedTextOfAtMostFourCharactersPostsNothing)
{
    withMembers({me, you});
    notes->attachFiles({localFile(u"a.txt"_s, "a")});
    // The raw text has six characters and the trimmed one only two, so a length check made before
    // trimming would let this post through.
    runTask(notes->submitComment(u"  ab  "_s, now));
    settle();
    EXPECT_TRUE(notes->comments().isEmpty());
    EXPECT_TRUE(logging->added.isEmpty());
    // The attachment waits for a real post.
    EXPECT_EQ(notes->commentFiles().size(), 1);
}

TEST_F(NotesPosting, SizesComeFromTheStoreRecord)
{
    withMembers({me});
    runTask(notes->addNewCommentFile(u"Sizes"_s, now, {localFile(u"big.bin"_s, QByteArray(5000, 'b'))}, u"Mia"_s));
    settle();
    const QString url = notes->comments().value().last().fileNameAndDownloadUrl->value(u"big.bin"_s).toString();

    // A controller that did not upload the file asks the store's record of it.
    auto reader = std::make_shared<NotesController>(projects, profile);
    // The reader has its own size map, so the uploader's known sizes cannot answer for it. The
    // foreign address must also end up with an entry, or the wait for two entries would time out;
    // that entry then reads as unknown.
    reader->requestFileSize(url);
    reader->requestFileSize(u"https://elsewhere.example.com/files/x/y.pdf"_s);
    ASSERT_TRUE(waitUntil([&] { return reader->fileSizes().size() == 2; }));
    EXPECT_EQ(reader->fileSizes().get(url), 5000);
    // 5000 / 1024 is about 4.88, which is shown with one decimal as 4.9.
    EXPECT_EQ(humanReadableSize(reader->fileSizes().get(url)), u"4.9 KB"_s);
    EXPECT_EQ(humanReadableSize(reader->fileSizes().get(u"https://elsewhere.example.com/files/x/y.pdf"_s)),
              u"Unknown size"_s);
}

TEST_F(NotesPosting, SearchTextStaysWhenTheFieldIsEmptied)
{
    notes->setNotesSearchText(u"lens"_s);
    EXPECT_TRUE(notes->notesSearching()());
    // Emptying the field only switches searching off. The query built below therefore still
    // carries "lens", but with the searching flag false, so the filter decides what is shown.
    notes->setNotesSearchText(QString());
    EXPECT_FALSE(notes->notesSearching()());
    EXPECT_EQ(notes->notesSearchText()(), u"lens"_s);
    notes->setNotesFilter(NotesFilter::MediaOnly);
    EXPECT_EQ(notes->query(), (NotesQuery{NotesFilter::MediaOnly, false, u"lens"_s}));
}

} // namespace

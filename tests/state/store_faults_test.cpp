// Writes the store refuses after they were started, for every operation that
// writes the members' copies: the screen moved at once and any success text
// followed the start, but the person is then told with the usual failure text,
// and every list shows again what the store holds - after a restart too.

#include "controllers/assets_controller.h"
#include "controllers/notes_controller.h"
#include "models/asset.h"
#include "models/comment.h"
#include "models/date_text.h"
#include "state/members_fixture.h"
#include "store/sqlite_database.h"
#include "store/sqlite_document_store.h"
#include "support/store_faults.h"

#include <QDir>
#include <QSignalSpy>

#include <functional>
#include <memory>
#include <optional>

namespace velmo::test {
namespace {

using namespace Qt::StringLiterals;

// Closes the expected texts of every case in the table below.
const QString kFailed = u"Something went wrong, Please try again"_s;

enum class Fault {
    // The database aborts every document write (a trigger).
    RefusedByDatabase,
    // The write-ahead log became immutable after the program opened it.
    LogNoLongerWritable,
    // Another process holds the write lock longer than the busy timeout.
    LockedByAnotherProcess,
};

// Declared ahead because the two types need each other: FaultCase holds a function taking a
// StoreFaults, and StoreFaults takes FaultCase as its test parameter.
class StoreFaults;

struct FaultCase {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters, digits or underscores.
    const char *name;
    Fault fault;
    // Starts the operation as the screen does and waits until it has settled.
    void (*act)(StoreFaults &);
    // The snack bar texts, in order.
    QStringList told;
};

class StoreFaults : public MembersFixture, public ::testing::WithParamInterface<FaultCase> {
protected:
    // The base set-up comes first, since both controllers are built from its projects and profile.
    // Both loads run to their end here, before a fault is applied, so the lists start out equal to
    // the store.
    void SetUp() override
    {
        MembersFixture::SetUp();
        notes = std::make_shared<NotesController>(projects, profile);
        assets = ServiceLocator::instance().put(std::make_shared<AssetsController>(projects));
        runTask(notes->getProjectComments());
        runTask(assets->getProjectAssets());
    }
    // Lifts the fault before the base cleans up, also when the test stopped early at a failed
    // assertion. After a complete run this is a second call and changes nothing.
    void TearDown() override
    {
        releaseFault();
        MembersFixture::TearDown();
    }

    QString databasePath() const { return platformFixture.dir() + u"/velmo.sqlite"_s; }

    // True when the fault is in place; false where this machine cannot make it.
    bool applyFault(Fault fault)
    {
        switch (fault) {
        case Fault::RefusedByDatabase:
            refuseDocumentWrites(databasePath());
            m_refusing = true;
            return true;
        case Fault::LogNoLongerWritable:
            // Acts on the log beside the database, not on the database file. Where the file cannot
            // be made immutable, isSet() is false and the test is skipped rather than failed.
            m_immutable = std::make_unique<ImmutableFile>(databasePath() + u"-wal"_s);
            return m_immutable->isSet();
        case Fault::LockedByAnotherProcess:
            m_lock = std::make_unique<StoreLockHolder>(databasePath());
            return m_lock->isHeld();
        }
        return false;
    }
    // May be called at any time and more than once: resetting an empty pointer does nothing, and
    // m_refusing is cleared so that writes are allowed again only after they were refused.
    void releaseFault()
    {
        m_lock.reset();
        m_immutable.reset();
        if (m_refusing)
            allowDocumentWrites(databasePath());
        m_refusing = false;
    }

    // Waits for the writes of all three controllers and for a reload of the notes, because a
    // refused write is followed by the lists going back to the stored state. The limit is a full
    // minute, as a locked write fails only once the busy timeout has run out.
    void settle()
    {
        EXPECT_TRUE(waitUntil(
            [this] {
                return projects->pendingTaskWrites() == 0 && notes->pendingWrites() == 0 &&
                       notes->loadState()() != NotesController::LoadState::Loading && assets->pendingWrites() == 0;
            },
            60000));
    }

    // What the board, the notes, the assets and the members list show.
    QStringList shown()
    {
        // Builds the same text lines as stored() and sorts them, so that the two can be compared
        // directly whatever order the lists and the store use. A change to one format must be made
        // in both.
        QStringList out;
        for (TaskStatus status : {TaskStatus::Todo, TaskStatus::InProgress, TaskStatus::Completed}) {
            for (const Task &task : projects->taskListFor(status))
                out.append(taskLine(task));
        }
        for (const Comment &note : notes->comments())
            out.append(u"note|"_s + note.comment.value_or(QString()));
        for (const Asset &asset : assets->assets()())
            out.append(u"asset|%1|%2|%3"_s.arg(asset.assetID.value_or(QString()), asset.pathName.value_or(QString()),
                                              asset.assetCategory.value_or(QString())));
        for (const QVariantMap &member : projects->projectMembers()())
            out.append(u"member|"_s + member.value(u"uid"_s).toString());
        out.sort();
        return out;
    }

    // What Ann's copy holds, read through a connection opened afresh, as the next start reads it.
    QStringList stored()
    {
        // Opens a connection of its own instead of asking the controllers' store, so the answer
        // comes from the database file and not from anything the running program holds.
        auto database = runTask(SqliteDatabase::open(databasePath()));
        SqliteDocumentStore fresh(database);
        QStringList out;
        for (const Document &doc : runTask(fresh.list(paths::tasks(ann, dep, proj))))
            out.append(taskLine(Task::fromMap(doc.data)));
        for (const Document &doc : runTask(fresh.list(paths::comments(ann, dep, proj))))
            out.append(u"note|"_s + Comment::fromSnap(doc).comment.value_or(QString()));
        for (const Document &doc : runTask(fresh.list(paths::assets(ann, dep, proj)))) {
            const Asset asset = Asset::fromSnap(doc);
            out.append(u"asset|%1|%2|%3"_s.arg(asset.assetID.value_or(QString()), asset.pathName.value_or(QString()),
                                              asset.assetCategory.value_or(QString())));
        }
        // The document's id stands in for the uid that shown() takes from the member's map; the
        // comparison relies on the two being equal.
        for (const Document &doc : runTask(fresh.list(paths::members(ann, dep, proj))))
            out.append(u"member|"_s + doc.id);
        out.sort();
        return out;
    }

    // Holds the id and the fields the task operations below change: status, title and both dates.
    // The arguments go into one arg() call, which replaces all places in one pass, so a title
    // containing %1 is not expanded again.
    static QString taskLine(const Task &task)
    {
        return u"task|%1|%2|%3|%4|%5"_s.arg(task.taskID, taskStatusText(task.status), task.taskTitle,
                                           task.startDate, task.endDate);
    }

public:
    using MembersFixture::bea;
    using MembersFixture::done;
    using MembersFixture::projects;

    // Public, like the names above, because the operations below are free functions. An id the
    // board does not hold gives a default Task instead of a failure.
    Task storedTask(const QString &id) { return projects->findTask(id).value_or(Task()); }

    std::shared_ptr<NotesController> notes;
    std::shared_ptr<AssetsController> assets;

private:
    bool m_refusing = false;
    std::unique_ptr<ImmutableFile> m_immutable;
    std::unique_ptr<StoreLockHolder> m_lock;
};

TEST_P(StoreFaults, FailureIsToldAndTheListsShowWhatIsStored)
{
    // The starting point is checked first: if screen and store already differed, a difference at
    // the end would say nothing about the refused write.
    const QStringList before = stored();
    ASSERT_EQ(shown(), before);
    if (!applyFault(GetParam().fault))
        GTEST_SKIP() << "this machine cannot make the fault";
    // Created after the set-up and the fault, so it records just the snack bars the operation
    // causes.
    QSignalSpy told(&snackBars(), &SnackBarPresenter::shown);

    GetParam().act(*this);
    settle();

    QStringList texts;
    // The third argument of the signal is the message; comparing the whole list also catches a
    // text told twice or in the wrong order.
    for (const QList<QVariant> &shownBar : told)
        texts.append(shownBar.at(2).toString());
    EXPECT_EQ(texts, GetParam().told);
    // Taken while the fault is still in place, so the lists must have gone back without the store
    // accepting writes again. The fault is lifted before the fresh connection reads.
    const QStringList onScreen = shown();
    releaseFault();
    // Nothing shown that was not stored, and nothing of the refused write stored.
    EXPECT_EQ(onScreen, stored());
    // With the check above this ties all three together: screen, store and the state before the
    // operation.
    EXPECT_EQ(stored(), before);
}

void addTask(StoreFaults &f)
{
    // Borrows the fields of t1 and changes the title, which would stand out in the lists if the
    // task stayed on the board or reached the store.
    Task task = f.storedTask(u"t1"_s);
    task.taskTitle = u"Never stored"_s;
    runTask(f.projects->addNewTask(task, TaskStatus::Todo));
}

void editTask(StoreFaults &f)
{
    Task task = f.storedTask(u"t1"_s);
    task.taskTitle = u"Renamed but never stored"_s;
    runTask(f.projects->updateTask(u"t1"_s, task, TaskStatus::Todo));
}

// Unlike the other task operations this one answers at once with a result and not with a task to
// run, so the failure of its write is awaited in settle(). A failed ASSERT leaves just this
// function; the test body goes on.
void moveTask(StoreFaults &f)
{
    ASSERT_EQ(f.projects->moveTask(u"t1"_s, TaskStatus::InProgress), ProjectController::MoveResult::Moved);
    // The board moves the card at once.
    EXPECT_TRUE(f.projects->findTask(u"t1"_s)->status == TaskStatus::InProgress);
}

void deleteTask(StoreFaults &f)
{
    runTask(f.projects->deleteProjectTask(TaskStatus::Todo, u"t1"_s));
}

void dragOnTimeline(StoreFaults &f)
{
    runTask(f.projects->updateTaskDateFromGanttChart(QDate(2030, 3, 9), QDate(2030, 1, 9), u"t1"_s));
}

void addMember(StoreFaults &f)
{
    // Edits the members through the base fixture's done(), which takes the change to the draft as
    // a callback; here Bea is ticked.
    f.done([&](MembersDraft &draft) { draft.tick(true, f.bea, u"Bea"_s); });
}

void addNote(StoreFaults &f)
{
    runTask(f.notes->addNewComment(u"a note never stored"_s, QDateTime::currentDateTimeUtc(), u"Ann"_s));
}

void addAsset(StoreFaults &f)
{
    runTask(f.assets->addNewAsset(u"Media"_s, u"https://example.com/new"_s, u"Never stored"_s, u"linkAssetType"_s));
}

void editAsset(StoreFaults &f)
{
    runTask(f.assets->editAsset(u"No category"_s, u"asset1"_s, u"https://example.com/x"_s, u"Renamed"_s,
                                u"linkAssetType"_s));
}

void deleteAsset(StoreFaults &f)
{
    runTask(f.assets->deleteProjectAsset(u"asset1"_s));
}

// All ten operations run against the refusing trigger, and three each against the other two
// faults. Only adding and editing a task expect a success text before the failure, since they
// announce success when they start; for the others the failure is the single text.
INSTANTIATE_TEST_SUITE_P(
    Writes, StoreFaults,
    ::testing::Values(
        FaultCase{"addTaskRefused", Fault::RefusedByDatabase, addTask, {u"Task added successfully"_s, kFailed}},
        FaultCase{"editTaskRefused", Fault::RefusedByDatabase, editTask, {u"task updated successfully"_s, kFailed}},
        FaultCase{"moveTaskRefused", Fault::RefusedByDatabase, moveTask, {kFailed}},
        FaultCase{"deleteTaskRefused", Fault::RefusedByDatabase, deleteTask, {kFailed}},
        FaultCase{"timelineDragRefused", Fault::RefusedByDatabase, dragOnTimeline, {kFailed}},
        FaultCase{"addMemberRefused", Fault::RefusedByDatabase, addMember, {kFailed}},
        FaultCase{"addNoteRefused", Fault::RefusedByDatabase, addNote, {kFailed}},
        FaultCase{"addAssetRefused", Fault::RefusedByDatabase, addAsset, {kFailed}},
        FaultCase{"editAssetRefused", Fault::RefusedByDatabase, editAsset, {kFailed}},
        FaultCase{"deleteAssetRefused", Fault::RefusedByDatabase, deleteAsset, {kFailed}},
        FaultCase{"addTaskLogNotWritable", Fault::LogNoLongerWritable, addTask,
                  {u"Task added successfully"_s, kFailed}},
        FaultCase{"moveTaskLogNotWritable", Fault::LogNoLongerWritable, moveTask, {kFailed}},
        FaultCase{"addNoteLogNotWritable", Fault::LogNoLongerWritable, addNote, {kFailed}},
        FaultCase{"addTaskLocked", Fault::LockedByAnotherProcess, addTask, {u"Task added successfully"_s, kFailed}},
        FaultCase{"timelineDragLocked", Fault::LockedByAnotherProcess, dragOnTimeline, {kFailed}},
        FaultCase{"deleteAssetLocked", Fault::LockedByAnotherProcess, deleteAsset, {kFailed}}),
    [](const auto &info) { return std::string(info.param.name); });

// A deliverable whose file cannot be read is not added, and the person is told.
TEST_F(MembersFixture, FailedDeliverableUploadIsToldAndAddsNothing)
{
    QSignalSpy told(&snackBars(), &SnackBarPresenter::shown);
    QList<TaskFile> added;
    // The upload reports through the callback and the snack bar and gives nothing to await, so the
    // test waits for the first bar to appear.
    projects->uploadTaskDeliverables({platformFixture.dir() + u"/no such file.pdf"_s},
                                     [&added](const TaskFile &entry) { added.append(entry); });
    ASSERT_TRUE(waitUntil([&] { return !told.isEmpty(); }));
    EXPECT_EQ(told.at(0).at(2).toString(), kFailed);
    EXPECT_FALSE(told.at(0).at(0).toBool());
    EXPECT_TRUE(added.isEmpty());
    EXPECT_FALSE(projects->deliverableUploadStarting());
    EXPECT_FALSE(projects->deliverableUploadFinishing());
    // The folder may have been created before the read failed; it just must not contain a file.
    EXPECT_FALSE(QDir(platformFixture.dir() + u"/files/taskDeliverables"_s).exists() &&
                 !QDir(platformFixture.dir() + u"/files/taskDeliverables"_s).isEmpty());
}

} // namespace
} // namespace velmo::test

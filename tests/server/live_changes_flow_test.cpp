// Two desktops on two server instances over one database: what Ann writes into
// Ben's copy of a project reaches the lists of Ben's open project through his
// change stream, in the order it was written; after Ben's connection drops,
// his desktop reconnects by itself and catches up with exactly what it missed.

#include "auth/remote_auth_client.h"
#include "files/remote_file_store.h"
#include "controllers/assets_controller.h"
#include "controllers/live_changes.h"
#include "controllers/notes_controller.h"
#include "controllers/profile_controller.h"
#include "controllers/project_controller.h"
#include "net/api_client.h"
#include "net/change_stream.h"
#include "raw_batch.h"
#include "server_harness.h"
#include "state/platform.h"
#include "state/service_locator.h"
#include "store/change_feed.h"
#include "store/remote_document_store.h"
#include "support/desktop_services.h"
#include "support/test_support.h"
#include "values/paths.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace velmo::test {
namespace {

using namespace Qt::StringLiterals;

// These four ids are also path segments, so Ann's and Ben's copies of the project differ only in
// the user segment of their paths.
const QString kAnn = u"ann"_s;
const QString kBen = u"ben"_s;
const QString kDep = u"lab"_s;
const QString kProj = u"lens"_s;

// The document comes from Task::toJson, while the updates in the step table name keys such as
// taskTitle, status and endDate by hand; the two have to agree for an update to change the field
// it means.
QVariantMap taskDoc(const QString &id, const QString &status, const QString &title)
{
    Task task;
    task.taskID = id;
    task.taskTitle = title;
    task.status = taskStatusFromText(status);
    task.startDate = u"2030/1/2"_s;
    task.endDate = u"2030/2/3"_s;
    task.priorityLevel = 1;
    return task.toJson();
}

// A write as another desktop program could make it, naming whatever desktop id it likes.
QCoro::Task<> writeAs(QUrl server, QString token, QString client, DocumentPath path, QVariantMap document)
{
    // rawReplace blocks until the server has answered, so there is nothing to await. This is a
    // coroutine only so that a step can return it as the same QCoro::Task<> the store calls give,
    // and it takes its arguments by value so that they live in its own frame.
    rawReplace(server, token, client, path.toString(), document);
    co_return;
}

class LiveChangesFlow : public ::testing::Test {
public: // the steps of the table reach in
    void SetUp() override
    {
        // This comes before anything that needs the database. TearDown still runs when SetUp ends
        // early.
        VELMO_REQUIRE_POSTGRES();
        database = std::make_unique<TestDatabase>();
        annServer = std::make_unique<ServerProcess>(*database);
        benServer = std::make_unique<ServerProcess>(*database);
        ASSERT_TRUE(annServer->isListening() && benServer->isListening());
        seedAccount(*database, kAnn, u"ann@example.com"_s);
        seedAccount(*database, kBen, u"ben@example.com"_s);
        // Each desktop talks to its own server process, so a change from Ann can reach Ben only by
        // way of the database the two processes share.
        ann = std::make_unique<RemoteDesktop>(annServer->url());
        ben = std::make_unique<RemoteDesktop>(benServer->url());
        runTask(ann->auth->signInWithEmail(u"ann@example.com"_s, kSeededPassword));
        runTask(ben->auth->signInWithEmail(u"ben@example.com"_s, kSeededPassword));

        // Both copies of the project, each written by its holder, with one task.
        for (RemoteDesktop *desk : {ann.get(), ben.get()}) {
            // The uid picks whose copy is written: each desktop signs its holder's name to the
            // paths and writes the same project, members and task t1 below it.
            const QString uid = desk == ann.get() ? kAnn : kBen;
            runTask(desk->store->replace(paths::project(uid, kDep, kProj),
                                         {{u"projectId"_s, kProj}, {u"title"_s, u"Lens"_s}}));
            // Both copies list both people. Ann's entry in Ben's copy is what her later writes
            // into it depend on, which is why the step that removes it has to be the last.
            for (const QString &member : {kAnn, kBen})
                runTask(desk->store->replace(paths::members(uid, kDep, kProj).document(member),
                                             {{u"uid"_s, member}, {u"username"_s, member}}));
            runTask(desk->store->replace(paths::tasks(uid, kDep, kProj).document(u"t1"_s),
                                         taskDoc(u"t1"_s, u"todo"_s, u"First"_s)));
        }

        // Ben's program has the project open.
        resetServices();
        // The controllers get the store, files and session of Ben's desktop, the same store whose
        // change feed LiveChanges listens to below.
        auto platform = std::make_shared<Platform>();
        platform->store = ben->store;
        platform->files = ben->files;
        platform->auth = ben->auth;
        // Registered before the first findOrCreate, so that a controller looking for the platform
        // as it is created finds this one.
        ServiceLocator::instance().put<Platform>(platform, true);
        ServiceLocator::instance().findOrCreate<ProfileController>()->showUser(
            User::fromMap({{u"uid"_s, kBen}, {u"name"_s, kBen}}));
        projects = ServiceLocator::instance().findOrCreate<ProjectController>();
        notes = ServiceLocator::instance().findOrCreate<NotesController>();
        assets = ServiceLocator::instance().findOrCreate<AssetsController>();
        // The loads that follow take no project argument, so the project has to be chosen first.
        projects->pointAt(kDep, kProj, kBen);
        // The lists are filled once before live exists. Ben starts with t1 and two members, and
        // what changes in the lists afterwards is not the work of these loads.
        runTask(projects->getProjectData());
        runTask(projects->getProjectMembers());
        runTask(projects->getProjectTasks());
        runTask(notes->getProjectComments());
        runTask(assets->getProjectAssets());
        live = std::make_unique<LiveChanges>(ben->store->changeFeed());
        // Connected before the wait below lets events run. The lambda uses the fixture, and the
        // connection ends with live, which TearDown destroys while the fixture is still whole.
        QObject::connect(live.get(), &LiveChanges::applied, [this](qint64 seq) { applied.append(seq); });
        // The tests start from an open stream: the steps are then delivered live, and the
        // reconnect test has a connection to lose.
        ASSERT_TRUE(waitUntil([this] { return ben->store->changeStream()->isLive(); }, 20000));
    }
    void TearDown() override
    {
        // live goes first, so that no change is applied while the services are being reset. If
        // SetUp stopped early, live is null and this does nothing.
        live.reset();
        resetServices();
    }

    // users/ben/departments/lab/projects/lens/{collection}/{id}
    DocumentPath inBens(const QString &collection, const QString &id) const
    {
        return paths::project(kBen, kDep, kProj).collection(collection).document(id);
    }

    // Keeps the controller's order, so comparing the result with a whole list also checks the
    // order and that nothing else is in it.
    QStringList taskIds(TaskStatus status) const
    {
        QStringList out;
        for (const Task &t : projects->taskListFor(status))
            out.append(t.taskID);
        return out;
    }

    // Destruction runs from the bottom up: live, the controllers, the desktops, the servers and
    // last the database they use.
    std::unique_ptr<TestDatabase> database;
    std::unique_ptr<ServerProcess> annServer;
    std::unique_ptr<ServerProcess> benServer;
    std::unique_ptr<RemoteDesktop> ann;
    std::unique_ptr<RemoteDesktop> ben;
    std::shared_ptr<ProjectController> projects;
    std::shared_ptr<NotesController> notes;
    std::shared_ptr<AssetsController> assets;
    std::unique_ptr<LiveChanges> live;
    // Sequence numbers in the order LiveChanges reported them. Nothing clears the list during a
    // test, so its size counts the changes applied since SetUp.
    QList<qint64> applied;
};

// One write Ann makes into Ben's copy, and what Ben's lists show once it arrived.
struct Step {
    const char *what;
    // Run to its end before shown is asked for the first time.
    std::function<QCoro::Task<>(LiveChangesFlow &)> write;
    // Polled until it is true or time runs out, so it is also called before the change has arrived
    // and must cope with the older lists.
    std::function<bool(LiveChangesFlow &)> shown;
};

// The steps build on each other and their order matters: t2 is added, moved and then given new
// dates, and t1 is edited before it is removed.
TEST_F(LiveChangesFlow, EachKindOfChangeReachesTheOtherDesktopInOrder)
{
    const QList<Step> steps = {
        {"task added",
         [](LiveChangesFlow &f) {
             return f.ann->store->replace(f.inBens(u"tasks"_s, u"t2"_s), taskDoc(u"t2"_s, u"todo"_s, u"Second"_s));
         },
         [](LiveChangesFlow &f) { return f.taskIds(TaskStatus::Todo) == QStringList{u"t1"_s, u"t2"_s}; }},
        // Ben's desktop passes over changes that name its own id as their origin;
        // a stream names it only on changes Ben's own session made with it.
        {"task added by a desktop claiming Ben's id",
         [](LiveChangesFlow &f) {
             // Ann's session token goes with Ben's client id. If the server passed that id on as
             // the origin, Ben's desktop would take the change for its own and t3 would not show.
             return writeAs(f.annServer->url(), f.ann->api->sessionToken(), f.ben->api->clientId(),
                            f.inBens(u"tasks"_s, u"t3"_s), taskDoc(u"t3"_s, u"todo"_s, u"Third"_s));
         },
         [](LiveChangesFlow &f) { return f.taskIds(TaskStatus::Todo).contains(u"t3"_s); }},
        {"task edited",
         [](LiveChangesFlow &f) {
             // t1 has been in Ben's list since SetUp and is removed only three steps later, so
             // findTask has a task to return here.
             return f.ann->store->update(f.inBens(u"tasks"_s, u"t1"_s), {{u"taskTitle"_s, u"First, renamed"_s}});
         },
         [](LiveChangesFlow &f) { return f.projects->findTask(u"t1"_s)->taskTitle == u"First, renamed"_s; }},
        {"task moved",
         [](LiveChangesFlow &f) {
             // The new status has to take t2 out of one list and into another; it is then the only
             // task in progress.
             return f.ann->store->update(f.inBens(u"tasks"_s, u"t2"_s), {{u"status"_s, u"inProgress"_s}});
         },
         [](LiveChangesFlow &f) { return f.taskIds(TaskStatus::InProgress) == QStringList{u"t2"_s}; }},
        {"task dates dragged",
         [](LiveChangesFlow &f) {
             // Both dates go in one update, so the step stays one change with one number in
             // applied.
             return f.ann->store->update(f.inBens(u"tasks"_s, u"t2"_s),
                                         {{u"startDate"_s, u"2030/1/9"_s}, {u"endDate"_s, u"2030/3/1"_s}});
         },
         [](LiveChangesFlow &f) { return f.projects->findTask(u"t2"_s)->endDate == u"2030/3/1"_s; }},
        {"task removed",
         [](LiveChangesFlow &f) { return f.ann->store->remove(f.inBens(u"tasks"_s, u"t1"_s)); },
         [](LiveChangesFlow &f) { return !f.projects->findTask(u"t1"_s); }},
        {"note posted",
         [](LiveChangesFlow &f) {
             return f.ann->store->replace(f.inBens(u"comments"_s, u"n1"_s),
                                          {{u"type"_s, u"text"_s},
                                           {u"comment"_s, u"Hello Ben"_s},
                                           {u"username"_s, u"Ann"_s},
                                           {u"createdAt"_s, QDateTime::currentDateTimeUtc()}});
         },
         [](LiveChangesFlow &f) {
             // The size is checked first because the list is still empty while the note is on its
             // way, and at(0) needs an element.
             return f.notes->comments().size() == 1 && f.notes->comments().at(0).comment == u"Hello Ben"_s;
         }},
        {"asset added",
         [](LiveChangesFlow &f) {
             return f.ann->store->replace(f.inBens(u"assets"_s, u"a1"_s),
                                          {{u"assetID"_s, u"a1"_s}, {u"pathName"_s, u"Spec"_s},
                                           {u"path"_s, u"https://example.com/spec"_s}, {u"created"_s, u"1"_s},
                                           {u"type"_s, u"linkAssetType"_s}, {u"assetCategory"_s, u"Docs"_s}});
         },
         [](LiveChangesFlow &f) { return f.assets->assets().size() == 1; }},
        {"asset renamed",
         [](LiveChangesFlow &f) {
             // The check reads at(0) directly, relying on the asset the step before has put there.
             return f.ann->store->update(f.inBens(u"assets"_s, u"a1"_s), {{u"pathName"_s, u"Spec v2"_s}});
         },
         [](LiveChangesFlow &f) { return f.assets->assets().at(0).pathName == u"Spec v2"_s; }},
        {"project renamed",
         [](LiveChangesFlow &f) {
             // This writes the project document itself, where the other steps write to the
             // collections below it.
             return f.ann->store->update(paths::project(kBen, kDep, kProj), {{u"title"_s, u"Lens II"_s}});
         },
         [](LiveChangesFlow &f) { return f.projects->currentProject()().title == u"Lens II"_s; }},
        // Last: once Ben's copy no longer lists Ann, she can write nothing more into it.
        {"member removed",
         [](LiveChangesFlow &f) { return f.ann->store->remove(f.inBens(u"members"_s, kAnn)); },
         [](LiveChangesFlow &f) { return f.projects->projectMembers().size() == 1; }},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        runTask(step.write(*this));
        // A step that does not show within ten seconds is reported under its name, and the later
        // steps still run.
        EXPECT_TRUE(waitUntil([&] { return step.shown(*this); }, 10000));
    }
    // Ben's own writes are his already: they come back through no stream.
    runTask(ben->store->update(inBens(u"tasks"_s, u"t2"_s), {{u"taskTitle"_s, u"Ben's"_s}}));
    // Eleven steps of one write each should give eleven numbers. A change applied twice, or Ben's
    // own update already come back, would make the count differ.
    ASSERT_EQ(applied.size(), steps.size());
    // Strictly rising: a repeated number fails as much as one out of order, while gaps are
    // allowed.
    for (qsizetype i = 1; i < applied.size(); ++i)
        EXPECT_LT(applied.at(i - 1), applied.at(i));
}

// Six writes happen while Ben's server is down, five tasks added and one of them removed. After
// the restart exactly six changes have to be applied, no more and no fewer, and a seventh then
// arrives live.
TEST_F(LiveChangesFlow, ADroppedConnectionReconnectsAndCatchesUpExactly)
{
    ChangeStream *stream = ben->store->changeStream();
    // The spy exists before the server is killed, so the signal cannot slip past it.
    QSignalSpy dropped(stream, &ChangeStream::dropped);
    // Ben's desktop keeps the address it was given, so the new process has to listen on the same
    // port.
    const int port = benServer->url().port();
    benServer->kill();
    // The signal may already have come during kill, and wait only notices later ones, so the count
    // is looked at first.
    ASSERT_TRUE(dropped.count() > 0 || dropped.wait(20000));

    // Written while Ben's server is gone.
    const QStringList ids{u"m1"_s, u"m2"_s, u"m3"_s, u"m4"_s, u"m5"_s};
    for (const QString &id : ids)
        runTask(ann->store->replace(inBens(u"tasks"_s, id), taskDoc(id, u"completed"_s, id)));
    // m2 is added and removed during the gap. Catching up replays both changes, which makes 5 + 1
    // = 6 and not the four tasks that remain.
    runTask(ann->store->remove(inBens(u"tasks"_s, u"m2"_s)));
    // Also shows that SetUp left nothing in applied, so the six counted below are these writes
    // alone.
    EXPECT_TRUE(applied.isEmpty());

    // The new process starts before the old object is destroyed, which works on one port because
    // the old process has already been killed.
    benServer = std::make_unique<ServerProcess>(*database, QString(), port);
    ASSERT_TRUE(benServer->isListening()) << benServer->output().toStdString();
    ASSERT_TRUE(waitUntil([this] { return applied.size() == 6; }, 30000));
    // Read as soon as the sixth number is in, so the lists must be up to date by the time applied
    // is emitted.
    EXPECT_EQ(taskIds(TaskStatus::Completed), (QStringList{u"m1"_s, u"m3"_s, u"m4"_s, u"m5"_s}));
    for (qsizetype i = 1; i < applied.size(); ++i)
        EXPECT_LT(applied.at(i - 1), applied.at(i));
    // The stream's position and the last change applied agree: nothing was received and then left
    // unapplied.
    EXPECT_EQ(stream->lastSeq(), applied.last());

    // Live again: the next change arrives on its own.
    runTask(ann->store->remove(inBens(u"tasks"_s, u"m5"_s)));
    // Waiting for exactly seven also fails if a change from the gap is delivered a second time.
    EXPECT_TRUE(waitUntil([this] { return applied.size() == 7; }, 10000));
    EXPECT_EQ(taskIds(TaskStatus::Completed), (QStringList{u"m1"_s, u"m3"_s, u"m4"_s}));
}

} // namespace
} // namespace velmo::test

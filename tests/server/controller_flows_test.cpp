// The controllers' task, member and timeline flows with two people on two
// desktops of one team server: each desktop has its own connection, session and
// store, and acts through the same controllers the screens call. Switching the
// registered platform between the two is what two programs on two machines are.

#include "auth/remote_auth_client.h"
#include "controllers/auth_controller.h"
#include "controllers/profile_controller.h"
#include "controllers/project_controller.h"
#include "controllers/project_members_controller.h"
#include "controllers/shared_projects_controller.h"
#include "files/remote_file_store.h"
#include "models/members_draft.h"
#include "server_harness.h"
#include "state/platform.h"
#include "state/service_locator.h"
#include "store/remote_document_store.h"
#include "support/desktop_services.h"
#include "support/test_support.h"
#include "values/paths.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmo::test {
namespace {

using namespace Qt::StringLiterals;

// One person's program: signed up on the server through the sign-up flow.
struct Desk {
    QString name;
    QString uid;
    std::unique_ptr<RemoteDesktop> remote;
    std::shared_ptr<Platform> platform;
};

class TwoDesktopsOnOneServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        VELMO_REQUIRE_POSTGRES();
        database = std::make_unique<TestDatabase>();
        server = std::make_unique<ServerProcess>(*database);
        ASSERT_TRUE(server->isListening()) << server->output().toStdString();
        signUp(ann, u"Ann"_s, u"ann@example.com"_s);
        signUp(ben, u"Ben"_s, u"ben@example.com"_s);
    }
    void TearDown() override
    {
        settle();
        resetServices();
    }

    void signUp(Desk &desk, const QString &name, const QString &email)
    {
        desk.name = name;
        desk.remote = std::make_unique<RemoteDesktop>(server->url());
        desk.platform = std::make_shared<Platform>();
        desk.platform->store = desk.remote->store;
        desk.platform->files = desk.remote->files;
        desk.platform->auth = desk.remote->auth;
        desk.platform->preferences = runTask(Preferences::open(dir.filePath(name + u".ini"_s)));
        actAs(desk);
        auto auth = ServiceLocator::instance().findOrCreate<AuthController>();
        runTask(auth->registerUser(email, name, u"secret12"_s));
        ASSERT_TRUE(desk.remote->auth->currentUser()) << snackBars().last().message.toStdString();
        desk.uid = desk.remote->auth->currentUser()->uid;
    }

    // Brings this person's program to the front: their platform is the registered
    // one and the controllers start anew, as after a start of the program; the
    // controllers given are kept (a screen that stayed open).
    void actAs(Desk &desk, const std::shared_ptr<ProjectController> &keptProjects = {})
    {
        settle();
        resetServices();
        ServiceLocator::instance().put<Platform>(desk.platform, true);
        if (keptProjects)
            ServiceLocator::instance().put<ProjectController>(keptProjects);
        auto profile = ServiceLocator::instance().findOrCreate<ProfileController>();
        profile->showUser(User::fromMap({{u"uid"_s, desk.uid}, {u"name"_s, desk.name}}));
        projects = ServiceLocator::instance().findOrCreate<ProjectController>();
    }

    // Waits for the writes the open project's controller left running.
    void settle()
    {
        if (projects) {
            EXPECT_TRUE(waitUntil([this] { return projects->pendingTaskWrites() == 0; }, 20000));
        }
    }

    // Opens the project as the board does: the document, then members, tasks and users.
    void open(const Desk &desk)
    {
        projects->pointAt(dep, proj, desk.uid);
        runTask(projects->getProjectData());
        // The store answers in order: these end after the loads getProjectData started.
        runTask(projects->getProjectMembers());
        runTask(projects->getProjectTasks());
        runTask(projects->getUsers());
    }

    // Ann creates her department and the project with one task, and opens it.
    void annCreatesTheProject()
    {
        actAs(ann);
        runTask(ann.remote->store->replace(paths::department(ann.uid, dep), {{u"departmentId"_s, dep},
                                                                            {u"title"_s, u"Lab"_s},
                                                                            {u"iconCode"_s, qint64(57763)}}));
        runTask(projects->newProject(dep, u"Optics"_s, QDateTime::currentDateTimeUtc(), u"A lens"_s, u"Lens"_s,
                                     ann.uid));
        const DocumentList mine = runTask(ann.remote->store->list(paths::department(ann.uid, dep).collection(u"projects"_s)));
        ASSERT_EQ(mine.size(), 1);
        proj = mine.first().id;
        open(ann);
        Task task;
        task.taskTitle = u"Grind"_s;
        task.taskDescription = u"Rough grind"_s;
        task.phase = u"Optical Design"_s;
        task.isDeliverableNeededForCompletion = 2;
        task.pilot = u"Ann"_s;
        task.copilot = QString();
        task.startDate = u"2030/1/2"_s;
        task.endDate = u"2030/2/3"_s;
        task.priorityLevel = 1;
        runTask(projects->addNewTask(task, TaskStatus::Todo));
        settle();
        ASSERT_EQ(projects->todoTasks().size(), 1);
        taskId = projects->todoTasks().at(0).taskID;
    }

    // What pressing "Done" in the members dialog does after this change of the draft.
    // Opening a project and Done load the member list without waiting for it,
    // and the members popup starts from the list as loaded: a change waits for it.
    bool membersAre(QStringList uids)
    {
        uids.sort();
        return waitUntil(
            [&] {
                QStringList listed;
                for (const auto &entry : projects->projectMembers()())
                    listed.append(entry.value(u"uid"_s).toString());
                listed.sort();
                return listed == uids;
            },
            20000);
    }

    void manageMembers(const std::function<void(MembersDraft &)> &change)
    {
        auto members = ServiceLocator::instance().findOrCreate<ProjectMembersController>();
        MembersDraft draft = MembersDraft::open(projects->projectMembers()(), projects->currentProject()());
        change(draft);
        draft.resolvePilotIds(projects->allUsers()());
        const MemberChanges changes = draft.done(projectMember(ann.uid, ann.name));
        runTask(members->manageProjectMembers(changes.newMembers, changes.removed, changes.pilots));
        EXPECT_TRUE(waitUntil([&] { return members->pendingRemovals() == 0; }, 20000));
        EXPECT_TRUE(snackBars().last().success) << snackBars().last().message.toStdString();
    }

    void annSharesTheProjectWithBen()
    {
        annCreatesTheProject();
        ASSERT_TRUE(membersAre({ann.uid}));
        manageMembers([this](MembersDraft &draft) { draft.tick(true, ben.uid, ben.name); });
    }

    // The status of the task in this person's copy, as their board shows it after reopening.
    std::optional<TaskStatus> statusSeenBy(Desk &desk)
    {
        actAs(desk);
        open(desk);
        const std::optional<Task> task = projects->findTask(taskId);
        if (!task)
            return std::nullopt;
        return task->status;
    }

    QTemporaryDir dir;
    std::unique_ptr<TestDatabase> database;
    std::unique_ptr<ServerProcess> server;
    Desk ann;
    Desk ben;
    std::shared_ptr<ProjectController> projects;
    const QString dep = u"depLab"_s;
    QString proj;
    QString taskId;
};

TEST_F(TwoDesktopsOnOneServer, ASharedProjectOpensOnTheOtherDesktopWithItsTasks)
{
    ASSERT_NO_FATAL_FAILURE(annSharesTheProjectWithBen());

    actAs(ben);
    auto shared = ServiceLocator::instance().findOrCreate<SharedProjectsController>();
    runTask(shared->getSharedProjects(ben.uid));
    ASSERT_EQ(shared->sharedProjects().size(), 1);
    EXPECT_EQ(shared->sharedProjects().at(0).departmentId, dep);
    EXPECT_EQ(shared->sharedProjects().at(0).project.title, u"Lens"_s);

    open(ben);
    EXPECT_EQ(projects->currentProject()().title, u"Lens"_s);
    ASSERT_EQ(projects->todoTasks().size(), 1);
    EXPECT_EQ(projects->todoTasks().at(0).taskTitle, u"Grind"_s);
    QStringList members;
    for (const auto &entry : projects->projectMembers()())
        members.append(entry.value(u"uid"_s).toString());
    members.sort();
    QStringList expected{ann.uid, ben.uid};
    expected.sort();
    EXPECT_EQ(members, expected);

    // Ann never sees her own project under "Shared with me".
    actAs(ann);
    auto annShared = ServiceLocator::instance().findOrCreate<SharedProjectsController>();
    runTask(annShared->getSharedProjects(ann.uid));
    EXPECT_TRUE(annShared->sharedProjects().isEmpty());
}

TEST_F(TwoDesktopsOnOneServer, AMoveOnOneDesktopIsSeenOnTheOtherAfterReopening)
{
    ASSERT_NO_FATAL_FAILURE(annSharesTheProjectWithBen());

    actAs(ann);
    open(ann);
    ASSERT_EQ(projects->moveTask(taskId, TaskStatus::InProgress), ProjectController::MoveResult::Moved);
    settle();
    EXPECT_EQ(statusSeenBy(ben), TaskStatus::InProgress);

    // And back the other way.
    ASSERT_EQ(projects->moveTask(taskId, TaskStatus::Completed), ProjectController::MoveResult::Moved);
    settle();
    EXPECT_EQ(statusSeenBy(ann), TaskStatus::Completed);
}

TEST_F(TwoDesktopsOnOneServer, TimelineDatesSetOnOneDesktopAreSeenOnTheOther)
{
    ASSERT_NO_FATAL_FAILURE(annSharesTheProjectWithBen());

    actAs(ben);
    open(ben);
    runTask(projects->updateTaskDateFromGanttChart(QDate(2031, 3, 9), QDate(2031, 3, 1), taskId));

    actAs(ann);
    open(ann);
    const std::optional<Task> task = projects->findTask(taskId);
    ASSERT_TRUE(task);
    EXPECT_EQ(task->startDate, u"2031/3/1"_s);
    EXPECT_EQ(task->endDate, u"2031/3/9"_s);
}

TEST_F(TwoDesktopsOnOneServer, ARemovedMembersWriteIsRefusedAndShownAsTheUsualFailure)
{
    ASSERT_NO_FATAL_FAILURE(annSharesTheProjectWithBen());

    // Ben has the board open while Ann removes him.
    actAs(ben);
    open(ben);
    const std::shared_ptr<ProjectController> bensBoard = projects;
    ASSERT_TRUE(bensBoard->findTask(taskId));

    actAs(ann);
    open(ann);
    ASSERT_TRUE(membersAre({ann.uid, ben.uid}));
    manageMembers([this](MembersDraft &draft) { draft.tick(false, ben.uid, ben.name); });
    EXPECT_FALSE(runTask(ben.remote->store->exists(paths::project(ben.uid, dep, proj))));

    // Ben moves the task on the board he still has open: the server refuses his
    // write into Ann's copy, and he sees the usual failure.
    actAs(ben, bensBoard);
    QSignalSpy shown(&snackBars(), &SnackBarPresenter::shown);
    ASSERT_EQ(projects->moveTask(taskId, TaskStatus::InProgress), ProjectController::MoveResult::Moved);
    ASSERT_TRUE(waitUntil([&] { return !shown.isEmpty() && projects->pendingTaskWrites() == 0; }, 20000));
    EXPECT_FALSE(shown.last().at(0).toBool());
    EXPECT_EQ(shown.last().at(2).toString(), kSomethingWentWrong);

    // Nothing changed in Ann's copy.
    EXPECT_EQ(statusSeenBy(ann), TaskStatus::Todo);
    // Ben's copy was cleared whole: the entry that let Ann clear it went last.
    EXPECT_EQ(database->value(u"SELECT count(*)::text FROM documents WHERE owner = '%1' AND collection LIKE "
                              "'users/%1/departments/%'"_s.arg(ben.uid)),
              u"0"_s);
}

// Removed, then added again: the copy the server lets Ann build is a fresh one.
TEST_F(TwoDesktopsOnOneServer, ARemovedMemberAddedAgainGetsTheProjectBack)
{
    ASSERT_NO_FATAL_FAILURE(annSharesTheProjectWithBen());
    ASSERT_TRUE(membersAre({ann.uid, ben.uid}));
    manageMembers([this](MembersDraft &draft) { draft.tick(false, ben.uid, ben.name); });
    ASSERT_FALSE(runTask(ben.remote->store->exists(paths::project(ben.uid, dep, proj))));
    open(ann);
    ASSERT_TRUE(membersAre({ann.uid}));
    manageMembers([this](MembersDraft &draft) { draft.tick(true, ben.uid, ben.name); });
    EXPECT_EQ(statusSeenBy(ben), TaskStatus::Todo);
    QStringList members;
    for (const auto &entry : projects->projectMembers()())
        members.append(entry.value(u"uid"_s).toString());
    members.sort();
    QStringList expected{ann.uid, ben.uid};
    expected.sort();
    EXPECT_EQ(members, expected);
}

// A project whose documents together are larger than one request may be: the
// new member's copy still gets every one of them.
TEST_F(TwoDesktopsOnOneServer, AddingAMemberToAProjectWithLargeDocumentsCopiesThemAll)
{
    ASSERT_NO_FATAL_FAILURE(annCreatesTheProject());
    const QString description(900 * 1024, u'x');
    std::vector<QCoro::Task<>> writes;
    for (int i = 0; i < 24; ++i) {
        Task big = *projects->findTask(taskId);
        big.taskID = u"big%1"_s.arg(i, 2, 10, QLatin1Char('0'));
        big.taskDescription = description;
        writes.push_back(ann.remote->store->replace(paths::tasks(ann.uid, dep, proj).document(big.taskID), big.toJson()));
    }
    for (QCoro::Task<> &write : writes)
        runTask(std::move(write));
    open(ann);
    ASSERT_TRUE(membersAre({ann.uid}));
    manageMembers([this](MembersDraft &draft) { draft.tick(true, ben.uid, ben.name); });
    const DocumentList copied = runTask(ben.remote->store->list(paths::tasks(ben.uid, dep, proj)));
    ASSERT_EQ(copied.size(), 25);
    // Listed by id: the project's first task, of a random id, may come anywhere among them.
    for (const Document &doc : copied) {
        if (doc.id.startsWith(u"big"_s)) {
            EXPECT_EQ(doc.value(u"taskDescription"_s).toString(), description) << doc.id.toStdString();
        }
    }
}

} // namespace
} // namespace velmo::test

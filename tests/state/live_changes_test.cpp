// Changes another desktop made, fed to the open project's controllers as the
// server's change stream hands them out: each list changes in place.

#include "controllers/assets_controller.h"
#include "controllers/notes_controller.h"
#include "shell/navigator.h"
#include "support/desktop_services.h"
#include "support/scripted_changes.h"
#include "state/members_fixture.h"

#include <QSignalSpy>

namespace velmo::test {
namespace {

using namespace Qt::StringLiterals;

class LiveChangesTest : public MembersFixture {
protected:
    void SetUp() override
    {
        // The base goes first: the loads below rely on the project and user it sets up.
        MembersFixture::SetUp();
        notes = ServiceLocator::instance().findOrCreate<NotesController>();
        assets = ServiceLocator::instance().findOrCreate<AssetsController>();
        // Both lists are loaded before any change is fed in, so the tests see changes to filled
        // lists and not a first load.
        runTask(notes->getProjectComments());
        runTask(assets->getProjectAssets());
        changes = std::make_unique<ScriptedChanges>();
    }

    // The path lies in ann's own tree and in the open project, which is what makes a change count
    // for the lists under test.
    DocumentPath taskPath(const QString &id) const { return paths::tasks(ann, dep, proj).document(id); }

    void written(const DocumentPath &path, const QVariantMap &data) { changes->written(path, data); }
    void removed(const DocumentPath &path) { changes->removed(path); }

    // Keeps the list's order, so comparing the result also checks where a task was placed.
    QStringList ids(TaskStatus status) const
    {
        QStringList out;
        for (const Task &t : projects->taskListFor(status))
            out.append(t.taskID);
        return out;
    }

    std::unique_ptr<ScriptedChanges> changes;
    std::shared_ptr<NotesController> notes;
    std::shared_ptr<AssetsController> assets;
};

// One change of a task (written with this status and title, or removed) and
// what the three lists hold afterwards: to do, in progress, completed.
struct TaskCase {
    const char *name;
    QString taskId;
    QString status; // empty: removed
    QString title;
    QStringList todo;
    QStringList inProgress;
    QStringList completed;
};

// The parameter interface is added separately because the fixture already derives from
// testing::Test; TestWithParam would bring in a second Test base.
class TaskChangeTest : public LiveChangesTest, public ::testing::WithParamInterface<TaskCase> {
protected:
    // An empty status means removal. Otherwise a complete task document is written, with the
    // case's title put over the one task() supplies.
    void change()
    {
        const TaskCase &c = GetParam();
        if (c.status.isEmpty()) {
            removed(taskPath(c.taskId));
            return;
        }
        QVariantMap doc = task(c.taskId, c.status);
        doc.insert(u"taskTitle"_s, c.title);
        written(taskPath(c.taskId), doc);
    }
};

TEST_P(TaskChangeTest, ListsChangeInPlaceAndTwiceIsOnce)
{
    // The spies start after the loading in SetUp, so they count only what the two changes below
    // cause.
    QSignalSpy reloads(projects.get(), &ProjectController::taskListsReloaded);
    // This local hides the fixture's member of the same name; change() still uses the member.
    QSignalSpy changes(projects.get(), &ProjectController::taskListsChanged);
    change();
    change(); // the same change again changes nothing more
    EXPECT_EQ(ids(TaskStatus::Todo), GetParam().todo);
    EXPECT_EQ(ids(TaskStatus::InProgress), GetParam().inProgress);
    EXPECT_EQ(ids(TaskStatus::Completed), GetParam().completed);
    // After a removal there is no task to look up, so the title is checked only for written ones.
    if (!GetParam().status.isEmpty()) {
        EXPECT_EQ(projects->findTask(GetParam().taskId)->taskTitle, GetParam().title);
    }
    EXPECT_EQ(reloads.count(), 0); // nothing was read again
    // Two identical changes give one signal: the second finds the lists already in that state and
    // must stay silent.
    EXPECT_EQ(changes.count(), 1);
}

// A task new to a list goes to its end: t1 moved to completed lands behind t3. An edit that keeps
// the status keeps the place.
INSTANTIATE_TEST_SUITE_P(
    Cases, TaskChangeTest,
    ::testing::Values(TaskCase{"Added", u"t4"_s, u"todo"_s, u"New"_s, {u"t1"_s, u"t4"_s}, {u"t2"_s}, {u"t3"_s}},
                      TaskCase{"Edited", u"t2"_s, u"inProgress"_s, u"Renamed"_s, {u"t1"_s}, {u"t2"_s}, {u"t3"_s}},
                      TaskCase{"Moved", u"t1"_s, u"completed"_s, u"Task t1"_s, {}, {u"t2"_s}, {u"t3"_s, u"t1"_s}},
                      TaskCase{"Removed", u"t3"_s, QString(), QString(), {u"t1"_s}, {u"t2"_s}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(LiveChangesTest, ChangesOfAnotherProjectOrTreeAreLeftAlone)
{
    written(paths::tasks(ann, dep, u"otherProject"_s).document(u"t9"_s), task(u"t9"_s, u"todo"_s));
    written(paths::tasks(bea, dep, proj).document(u"t8"_s), task(u"t8"_s, u"todo"_s));
    EXPECT_EQ(ids(TaskStatus::Todo), QStringList{u"t1"_s});
    // The changes are skipped but still counted as handled; the position in the stream moves on to
    // the last one sent.
    EXPECT_EQ(changes->live().lastApplied(), changes->lastSeq());
}

TEST_F(LiveChangesTest, MembersAndProjectDocumentFollow)
{
    const CollectionPath memberEntries = paths::members(ann, dep, proj);
    written(memberEntries.document(bea), {{u"uid"_s, bea}, {u"username"_s, u"Bea"_s}});
    // Stops the test if the member was not added, since at(1) below needs the second entry.
    ASSERT_EQ(projects->projectMembers().size(), 2);
    EXPECT_EQ(projects->projectMembers().at(1).value(u"username"_s), u"Bea"_s);
    removed(memberEntries.document(bea));
    EXPECT_EQ(projects->projectMembers().size(), 1);

    // This is a copy, so editing it leaves the controller alone. The new title and lead can reach
    // it only through the written document.
    Project renamed = projects->currentProject()();
    renamed.title = u"Lens II"_s;
    renamed.lead = u"Bea"_s;
    written(paths::project(ann, dep, proj), renamed.toJson());
    EXPECT_EQ(projects->currentProject()().title, u"Lens II"_s);
    EXPECT_EQ(projects->currentProject()().lead, u"Bea"_s);
}

TEST_F(LiveChangesTest, ANoteTakesItsPlaceByCreationTime)
{
    ASSERT_EQ(notes->comments().size(), 2);
    // The two stored notes share their time, so their order is their random ids'.
    const QList<Comment> before = notes->comments().value();
    const CollectionPath comments = paths::comments(ann, dep, proj);
    const QVariantMap later{{u"type"_s, u"text"_s},
                            {u"comment"_s, u"from Bea"_s},
                            {u"username"_s, u"Bea"_s},
                            {u"fileNameAndDownloadUrl"_s, QVariant()},
                            {u"createdAt"_s, created.addSecs(60)}};
    written(comments.document(u"n3"_s), later);
    // The same note written twice must be recognised by its document ID and not be listed again.
    written(comments.document(u"n3"_s), later);
    ASSERT_EQ(notes->comments().size(), 3);
    EXPECT_EQ(notes->comments().at(2).comment, u"from Bea"_s);
    QVariantMap earlier = later;
    earlier.insert(u"comment"_s, u"older"_s);
    // Sixty seconds before the stored notes, so this one must go to the front although it arrives
    // last. Inserting under an existing key replaces the value taken from the other note.
    earlier.insert(u"createdAt"_s, created.addSecs(-60));
    written(comments.document(u"n4"_s), earlier);
    ASSERT_EQ(notes->comments().size(), 4);
    EXPECT_EQ(notes->comments().at(0).comment, u"older"_s);
    removed(comments.document(u"n4"_s));
    ASSERT_EQ(notes->comments().size(), 3);
    EXPECT_EQ(notes->comments().value().mid(0, 2), before);
}

TEST_F(LiveChangesTest, AnAssetComesFirstWhenNewestAndKeepsItsPlaceWhenRenamed)
{
    const CollectionPath stored = paths::assets(ann, dep, proj);
    QVariantMap asset{{u"path"_s, u"https://example.com/new"_s}, {u"pathName"_s, u"New"_s},
                      {u"created"_s, u"1800000000"_s},             {u"type"_s, u"linkAssetType"_s},
                      {u"assetID"_s, u"asset3"_s},                 {u"assetCategory"_s, u"Drawings"_s}};
    written(stored.document(u"asset3"_s), asset);
    ASSERT_EQ(assets->assets().size(), 3);
    EXPECT_EQ(assets->assets().at(0).assetID, u"asset3"_s);
    // The category list follows from the asset alone; no separate change announces "Drawings".
    EXPECT_TRUE(assets->assetCategories()().contains(u"Drawings"_s));

    // Taken from the last place, so a rename that moved the asset to the front as if it were new
    // would show. Only the name differs in the document written back.
    const Asset second = assets->assets().at(2);
    QVariantMap renamed = second.toJson();
    renamed.insert(u"pathName"_s, u"Renamed"_s);
    written(stored.document(*second.assetID), renamed);
    ASSERT_EQ(assets->assets().size(), 3);
    EXPECT_EQ(assets->assets().at(2).pathName, u"Renamed"_s);

    removed(stored.document(u"asset3"_s));
    EXPECT_EQ(assets->assets().size(), 2);
}

TEST_F(LiveChangesTest, RemovedFromTheOpenProjectGoesBackToTheDepartments)
{
    // The dashboard needs a registered page before it can be shown; an empty widget is enough.
    Navigator::instance().registerRoute(routes::dashboard, [](const QVariantMap &) { return new QWidget; });
    Navigator::instance().replaceAll(routes::dashboard);
    // Makes sure the app starts somewhere else, or arriving at the departments would prove
    // nothing.
    ASSERT_EQ(platformFixture.route(), routes::dashboard);
    removed(paths::project(ann, dep, proj));
    EXPECT_EQ(platformFixture.route(), routes::departments);
    EXPECT_FALSE(snackBars().last().success);
    EXPECT_EQ(snackBars().last().message, u"You are no longer a member of this project"_s);
}

TEST_F(LiveChangesTest, AProjectSharedWithTheUserAppearsUnderSharedWithMe)
{
    auto shared = ServiceLocator::instance().findOrCreate<SharedProjectsController>();
    // Loads the empty list first, so the project below can only have come in through the change.
    runTask(shared->getSharedProjects(ann));
    ASSERT_TRUE(shared->sharedProjects().isEmpty());
    Project theirs;
    theirs.projectId = u"beasProject"_s;
    theirs.title = u"Prism"_s;
    theirs.lastOpened = created;
    // The document lies in ann's tree but under a department that is not the fixture's, and it
    // then appears as shared.
    written(paths::project(ann, u"beasDepartment"_s, u"beasProject"_s), theirs.toJson());
    ASSERT_EQ(shared->sharedProjects().size(), 1);
    EXPECT_EQ(shared->sharedProjects().at(0).project.title, u"Prism"_s);
    // No department is set on the project above, so this ID has to come from the document's path.
    EXPECT_EQ(shared->sharedProjects().at(0).departmentId, u"beasDepartment"_s);
    removed(paths::project(ann, u"beasDepartment"_s, u"beasProject"_s));
    EXPECT_TRUE(shared->sharedProjects().isEmpty());
}

TEST_F(LiveChangesTest, TaskChangesDuringALoadAreAppliedOnceItIsIn)
{
    // A QCoro task starts running at once and returns at its first suspension, so the load is
    // under way here but not finished.
    QCoro::Task<> load = projects->getProjectTasks();
    ASSERT_TRUE(projects->taskListsLoading());
    // Arrives while the lists are still loading. It must be held and applied on top of the loaded
    // tasks, or the load's result could overwrite it.
    written(taskPath(u"t5"_s), task(u"t5"_s, u"inProgress"_s));
    runTask(std::move(load));
    // t2 comes from the load and t5 from the change, which appears exactly once and behind it.
    EXPECT_EQ(ids(TaskStatus::InProgress), (QStringList{u"t2"_s, u"t5"_s}));
}

} // namespace
} // namespace velmo::test

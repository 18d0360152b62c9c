// Managing a project's members on the real embedded store with three local
// accounts: copies made, pilots changed, copies removed, later edits reaching
// new copies, and what a failure leaves.

#include "controllers/department_controller.h"
#include "models/comment.h"
#include "models/field_reader.h"
#include "state/members_fixture.h"

#include <QSignalSpy>

namespace velmo::test {
namespace {

using namespace Qt::StringLiterals;

QVariantMap withoutStray(QVariantMap doc)
{
    doc.remove(u"stray"_s);
    return doc;
}

QStringList keysOf(const QVariantMap &doc)
{
    QStringList keys = doc.keys();
    keys.sort();
    return keys;
}

QStringList sortedKeys(const QStringList &keys)
{
    QStringList out = keys;
    out.sort();
    return out;
}

QStringList ids(const DocumentList &docs)
{
    QStringList out;
    for (const Document &doc : docs)
        out.append(doc.id);
    return out;
}

using MembersOperation = MembersFixture;

TEST_F(MembersOperation, AddingAMemberGivesThemAFullCopyWithExactlyTheRecordKeys)
{
    const QStringList boardBefore = {ids(listed(paths::tasks(ann, dep, proj)))};
    done([this](MembersDraft &d) { d.tick(true, bea, u"Bea"_s); });

    EXPECT_TRUE(snackBars().last().success);
    EXPECT_EQ(snackBars().last().message, u"Members updated successfully"_s);
    EXPECT_FALSE(members->membersUpdating()());

    // The project document: the nine keys, no pilots yet.
    const Document project = read(paths::project(bea, dep, proj));
    ASSERT_TRUE(project.exists);
    EXPECT_EQ(keysOf(project.data), sortedKeys(Project::keyOrder()));
    EXPECT_EQ(project.value(u"projectId"_s), proj);
    EXPECT_EQ(project.value(u"title"_s), u"Lens"_s);
    EXPECT_EQ(project.value(u"category"_s), u"Optics"_s);
    EXPECT_EQ(project.value(u"lastOpened"_s).toDateTime(), created);
    for (const QString &key : {u"lead"_s, u"leadID"_s, u"copilot"_s, u"copilotID"_s})
        EXPECT_EQ(project.value(key), QString()) << key.toStdString();

    // One member entry per member in both copies, and no department document in Bea's tree.
    EXPECT_EQ(memberUids(bea), sorted({ann, bea}));
    EXPECT_EQ(memberUids(ann), sorted({ann, bea}));
    EXPECT_EQ(read(paths::members(bea, dep, proj).document(bea)).data,
              (QVariantMap{{u"uid"_s, bea}, {u"username"_s, u"Bea"_s}}));
    EXPECT_FALSE(read(paths::department(bea, dep)).exists);

    // Assets and tasks under their own ids with exactly their keys; notes under new ids.
    for (const auto &[collection, keys] :
         {std::pair{u"assets"_s, Asset::keyOrder()}, std::pair{u"tasks"_s, Task::keyOrder()}}) {
        const CollectionPath mine = paths::project(ann, dep, proj).collection(collection);
        const CollectionPath theirs = paths::project(bea, dep, proj).collection(collection);
        const DocumentList source = listed(mine);
        const DocumentList copy = listed(theirs);
        ASSERT_EQ(ids(copy), ids(source)) << collection.toStdString();
        for (qsizetype i = 0; i < copy.size(); ++i) {
            EXPECT_EQ(keysOf(copy[i].data), sortedKeys(keys)) << copy[i].id.toStdString();
            EXPECT_EQ(copy[i].data, withoutStray(source[i].data)) << copy[i].id.toStdString();
        }
    }
    const DocumentList notes = listed(paths::comments(bea, dep, proj));
    const DocumentList myNotes = listed(paths::comments(ann, dep, proj));
    ASSERT_EQ(notes.size(), 2);
    QStringList texts;
    for (const Document &note : notes) {
        EXPECT_EQ(keysOf(note.data), sortedKeys(Comment::keyOrder()));
        EXPECT_FALSE(ids(myNotes).contains(note.id));
        texts.append(note.value(u"comment"_s).toString());
    }
    EXPECT_EQ(sorted(texts), (QStringList{u"first note"_s, u"second note"_s}));

    // Cid got nothing; Ann's own tasks are as they were.
    EXPECT_TRUE(runTask(store().listUserProjects(cid)).isEmpty());
    EXPECT_EQ(ids(listed(paths::tasks(ann, dep, proj))), boardBefore);
    EXPECT_EQ(projects->todoTasks().size() + projects->inProgressTasks().size() + projects->completedTasks().size(), 3);
}

// A copy made while the signed-in user's lists are still loading is complete all
// the same: it is made from the stored copy.
TEST_F(MembersOperation, ANewCopyComesFromTheStoredCopyNotFromListsStillLoading)
{
    // A reload of the task lists is under way while the members change.
    QCoro::Task<> reloading = projects->getProjectTasks();
    projects->assets.clear();
    projects->comments.clear();
    done([this](MembersDraft &d) { d.tick(true, bea, u"Bea"_s); });
    EXPECT_EQ(listed(paths::tasks(bea, dep, proj)).size(), 3);
    EXPECT_EQ(listed(paths::assets(bea, dep, proj)).size(), 2);
    EXPECT_EQ(listed(paths::comments(bea, dep, proj)).size(), 2);
    runTask(std::move(reloading));
}

TEST_F(MembersOperation, ChoosingAPilotWhoIsNotAMemberMakesThemOneAndTellsEveryCopy)
{
    done([this](MembersDraft &d) { d.tick(true, bea, u"Bea"_s); });
    // Bea opened the project since: her lastOpened is her own and stays.
    const QDateTime beaOpened = created.addDays(3);
    runTask(store().update(paths::project(bea, dep, proj), {{u"lastOpened"_s, beaOpened}}));

    done([](MembersDraft &d) { d.choosePilot(u"Cid"_s); });

    for (const QString &holder : {ann, bea, cid}) {
        const Document project = read(paths::project(holder, dep, proj));
        ASSERT_TRUE(project.exists) << holder.toStdString();
        EXPECT_EQ(project.value(u"lead"_s), u"Cid"_s);
        EXPECT_EQ(project.value(u"leadID"_s), cid);
        EXPECT_EQ(project.value(u"copilot"_s), QString());
        EXPECT_EQ(project.value(u"title"_s), u"Lens"_s);
        EXPECT_EQ(memberUids(holder), sorted({ann, bea, cid})) << holder.toStdString();
    }
    EXPECT_EQ(read(paths::project(bea, dep, proj)).value(u"lastOpened"_s).toDateTime(), beaOpened);
    EXPECT_EQ(listed(paths::tasks(cid, dep, proj)).size(), 3);
    EXPECT_EQ(projects->currentProject()().lead, u"Cid"_s);
}

TEST_F(MembersOperation, RemovingAMemberDeletesTheirWholeCopyAndTheirEntriesEverywhere)
{
    done([this](MembersDraft &d) {
        d.tick(true, bea, u"Bea"_s);
        d.tick(true, cid, u"Cid"_s);
    });
    ASSERT_EQ(memberUids(bea), sorted({ann, bea, cid}));

    done([this](MembersDraft &d) { d.tick(false, cid, u"Cid"_s); });
    ASSERT_TRUE(waitUntil([this] { return members->pendingRemovals() == 0; }, 20000));

    EXPECT_FALSE(read(paths::project(cid, dep, proj)).exists);
    for (const QString &collection : {u"assets"_s, u"comments"_s, u"members"_s, u"tasks"_s})
        EXPECT_TRUE(listed(paths::project(cid, dep, proj).collection(collection)).isEmpty()) << collection.toStdString();
    EXPECT_EQ(memberUids(ann), sorted({ann, bea}));
    EXPECT_EQ(memberUids(bea), sorted({ann, bea}));
    EXPECT_EQ(listed(paths::tasks(bea, dep, proj)).size(), 3);
}

TEST_F(MembersOperation, ALaterTaskEditReachesTheNewMembersCopy)
{
    done([this](MembersDraft &d) { d.tick(true, bea, u"Bea"_s); });
    Task edited = Task::fromMap(task(u"t1"_s, u"todo"_s));
    edited.taskTitle = u"Grind the lens"_s;
    runTask(projects->updateTask(u"t1"_s, edited, TaskStatus::Todo));
    ASSERT_TRUE(waitUntil([this] { return projects->pendingTaskWrites() == 0; }));
    EXPECT_EQ(read(paths::tasks(bea, dep, proj).document(u"t1"_s)).value(u"taskTitle"_s), u"Grind the lens"_s);
}

// A member that cannot be written (a malformed user record) ends the operation
// with the usual failure text, and the screens show what is stored.
TEST_F(MembersOperation, AFailedWriteReportsTheFailureAndShowsWhatIsStored)
{
    done([](MembersDraft &d) { d.tick(true, u"not/a/uid"_s, u"Mallory"_s); });
    EXPECT_FALSE(snackBars().last().success);
    EXPECT_EQ(snackBars().last().message, u"Something went wrong, Please try again"_s);
    EXPECT_FALSE(members->membersUpdating()());
    EXPECT_EQ(memberUids(ann), QStringList{ann});
}

TEST_F(MembersOperation, ClosingWithoutDoneWritesNothing)
{
    const auto everything = [this] {
        QList<DocumentList> all;
        for (const QString &uid : {ann, bea, cid})
            for (const QString &collection : {u"assets"_s, u"comments"_s, u"members"_s, u"tasks"_s})
                all.append(listed(paths::project(uid, dep, proj).collection(collection)));
        return all;
    };
    const auto before = everything();
    {
        MembersDraft draft = MembersDraft::open(projects->projectMembers()(), projects->currentProject()());
        draft.choosePilot(u"Bea"_s);
        draft.tick(true, cid, u"Cid"_s);
    }
    EXPECT_EQ(everything().size(), before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        EXPECT_EQ(ids(everything()[i]), ids(before[i]));
    EXPECT_EQ(projects->currentProject()().lead, QString());
}

// Bea, removed while she has the project open, keeps a working program: reading
// and editing simply find nothing of hers.
TEST_F(MembersOperation, AMemberRemovedWhileTheProjectIsOpenCanStillAct)
{
    done([this](MembersDraft &d) { d.tick(true, bea, u"Bea"_s); });
    auto beasView = std::make_shared<ProjectController>();
    beasView->pointAt(dep, proj, bea);
    runTask(beasView->getProjectData());
    runTask(beasView->getProjectMembers());
    runTask(beasView->getProjectTasks());
    ASSERT_EQ(beasView->projectMembers().size(), 2);

    done([this](MembersDraft &d) { d.tick(false, bea, u"Bea"_s); });
    ASSERT_TRUE(waitUntil([this] { return members->pendingRemovals() == 0; }, 20000));

    runTask(beasView->getProjectData());
    runTask(beasView->getProjectTasks());
    EXPECT_TRUE(beasView->todoTasks().isEmpty());
    runTask(beasView->updateTask(u"t1"_s, Task::fromMap(task(u"t1"_s, u"todo"_s)), TaskStatus::Todo));
    ASSERT_TRUE(waitUntil([&beasView] { return beasView->pendingTaskWrites() == 0; }));
    EXPECT_FALSE(read(paths::project(bea, dep, proj)).exists);
    EXPECT_TRUE(listed(paths::tasks(bea, dep, proj)).isEmpty());
}

// "Shared with me": the copies in a user's tree under a department that tree does not hold.
TEST_F(MembersOperation, TheAddedAccountFindsTheProjectSharedWithItAndTheCreatorDoesNot)
{
    auto shared = ServiceLocator::instance().findOrCreate<SharedProjectsController>();
    runTask(shared->getSharedProjects(bea));
    EXPECT_TRUE(shared->sharedProjects().isEmpty());

    done([this](MembersDraft &d) { d.tick(true, bea, u"Bea"_s); });
    runTask(shared->getSharedProjects(bea));
    ASSERT_EQ(shared->sharedProjects().size(), 1);
    EXPECT_EQ(shared->sharedProjects().at(0).departmentId, dep);
    EXPECT_EQ(shared->sharedProjects().at(0).project.title, u"Lens"_s);
    EXPECT_EQ(shared->sharedProjects().at(0).project.projectId, proj);
    EXPECT_FALSE(shared->sharedLoading()());

    // Ann created the department: her own projects are never "shared with" her.
    runTask(shared->getSharedProjects(ann));
    EXPECT_TRUE(shared->sharedProjects().isEmpty());

    // The department of a shared project reads as "Shared with me" in Bea's tree.
    auto departments = ServiceLocator::instance().findOrCreate<DepartmentController>();
    runTask(departments->getDepartmentInfo(bea, dep));
    EXPECT_EQ(departments->currentDepartment()().title, u"Shared with me"_s);
    EXPECT_EQ(departments->currentDepartment()().departmentId, dep);

    done([this](MembersDraft &d) { d.tick(false, bea, u"Bea"_s); });
    runTask(shared->getSharedProjects(bea));
    EXPECT_TRUE(shared->sharedProjects().isEmpty());
}

} // namespace
} // namespace velmo::test

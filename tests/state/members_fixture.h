/*
 * Prepares a project and runs member changes against it the way the dialog would. SetUp creates
 * the accounts, writes the project straight into the store, then fetches the controllers from the
 * ServiceLocator and loads the project into them. Tests pass done() a change to a MembersDraft; it
 * turns the draft into MemberChanges, hands them to the members controller and waits for the
 * project controller to reload. A test can then compare the controllers' lists with what listed(),
 * read() and memberUids() find in the store.
 */
#pragma once

// Three local accounts on one embedded platform (real SQLite, real accounts):
// Ann created the department "Lab" and the project "Lens" in it, with two
// assets, two notes and three tasks; Bea and Cid are not members yet. The
// project controller has Ann's copy open, as the running program has after
// Ann opened the project.

#include "controllers/profile_controller.h"
#include "controllers/project_controller.h"
#include "controllers/project_members_controller.h"
#include "controllers/shared_projects_controller.h"
#include "models/members_draft.h"
#include "models/task.h"
#include "support/auth_test_platform.h"
#include "support/desktop_services.h"
#include "values/paths.h"

#include <QDateTime>
#include <QSet>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace velmo::test {

class MembersFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Accounts come first, because the uids they return are part of the store paths used by
        // the seeding and the loading.
        ann = account(QStringLiteral("ann@example.com"), QStringLiteral("Ann"));
        bea = account(QStringLiteral("bea@example.com"), QStringLiteral("Bea"));
        cid = account(QStringLiteral("cid@example.com"), QStringLiteral("Cid"));
        seedAnnsProject();
        projects = ServiceLocator::instance().findOrCreate<ProjectController>();
        members = ServiceLocator::instance().findOrCreate<ProjectMembersController>();
        profile = ServiceLocator::instance().findOrCreate<ProfileController>();
        profile->showUser(
            User::fromMap({{QStringLiteral("uid"), ann}, {QStringLiteral("name"), QStringLiteral("Ann")}}));
        openAsAnn();
    }
    void TearDown() override
    {
        // Removals and task writes may go on after a test body ends, and the store they use
        // belongs to platformFixture, which is destroyed soon after this. The null checks matter
        // when SetUp stopped before the controllers were fetched. EXPECT rather than ASSERT lets
        // the second wait run even if the first times out.
        if (members && members->pendingRemovals() > 0) {
            EXPECT_TRUE(waitUntil([this] { return members->pendingRemovals() == 0; }, 20000));
        }
        if (projects) {
            EXPECT_TRUE(waitUntil([this] { return projects->pendingTaskWrites() == 0; }, 20000));
        }
    }

    DocumentStore &store() { return *platformFixture.platform().store; }

    // Creates the sign-in account, then the user record under the uid that account received, and
    // returns the uid for building paths.
    QString account(const QString &email, const QString &name)
    {
        const AuthUser user = runTask(platformFixture.platform().auth->createAccount(email, QStringLiteral("secret1")));
        runTask(store().replace(paths::user(user.uid), {{QStringLiteral("name"), name},
                                                        {QStringLiteral("profilePhoto"), QString()},
                                                        {QStringLiteral("email"), email},
                                                        {QStringLiteral("uid"), user.uid},
                                                        {QStringLiteral("lastOpenedProjectId"), QString()},
                                                        {QStringLiteral("lastOpenedDocumentId"), QString()}}));
        return user.uid;
    }

    // Builds the task through Task::toJson(), so the stored keys follow the record. Title and
    // description derive from the id: t2 with inProgress becomes "Task t2" in that state.
    static QVariantMap task(const QString &id, const QString &status)
    {
        Task t;
        t.taskTitle = QStringLiteral("Task ") + id;
        t.phase = QStringLiteral("Optical Design");
        t.isDeliverableNeededForCompletion = 2;
        t.taskDescription = QStringLiteral("About ") + id;
        t.taskID = id;
        t.deliverables = {TaskFile{QStringLiteral("file:///d/a.pdf"), QStringLiteral("a.pdf")}};
        t.requiredDeliverables = std::nullopt;
        t.pilot = QStringLiteral("Ann");
        t.copilot = QString();
        t.startDate = QStringLiteral("2030/1/2");
        t.endDate = QStringLiteral("2030/2/3");
        t.status = taskStatusFromText(status);
        t.priorityLevel = 2;
        QVariantMap doc = t.toJson();
        doc.insert(QStringLiteral("stray"), QStringLiteral("not a task key")); // never copied
        return doc;
    }

    // Writes through the store, not the controllers, and only under Ann's uid. The other accounts
    // start without a copy, so one found there later must come from a member change.
    void seedAnnsProject()
    {
        // Only Ann's tree gets a department document; a project copy in a tree without one is what
        // counts as shared with that user.
        runTask(store().replace(paths::department(ann, dep), {{QStringLiteral("departmentId"), dep},
                                                              {QStringLiteral("title"), QStringLiteral("Lab")},
                                                              {QStringLiteral("iconCode"), qint64(57763)},
                                                              {QStringLiteral("createdAt"), created}}));
        Project p;
        p.projectId = proj;
        p.title = QStringLiteral("Lens");
        p.subtitle = QStringLiteral("A lens");
        p.lead = QString();
        p.leadID = QString();
        p.copilot = QString();
        p.copilotID = QString();
        p.category = QStringLiteral("Optics");
        p.lastOpened = created;
        runTask(store().replace(paths::project(ann, dep, proj), p.toJson()));
        // The document id is the member's uid, and memberUids() reads the ids, so id and uid field
        // have to agree.
        runTask(store().replace(paths::members(ann, dep, proj).document(ann),
                                {{QStringLiteral("uid"), ann}, {QStringLiteral("username"), QStringLiteral("Ann")}}));
        // Fixed ids let a test match a copied asset with its source. The last key is no asset key
        // and shows whether a copy takes over more than the record.
        for (const QString &id : {QStringLiteral("asset1"), QStringLiteral("asset2")}) {
            runTask(store().replace(paths::assets(ann, dep, proj).document(id),
                                    {{QStringLiteral("path"), QStringLiteral("https://example.com/") + id},
                                     {QStringLiteral("pathName"), id},
                                     {QStringLiteral("created"), QStringLiteral("1700000000")},
                                     {QStringLiteral("type"), QStringLiteral("linkAssetType")},
                                     {QStringLiteral("assetID"), id},
                                     {QStringLiteral("assetCategory"), QStringLiteral("No category")},
                                     {QStringLiteral("stray"), true}}));
        }
        // add() is given no id, so tests recognise the notes by their text. The null file entry
        // still puts its key into the document.
        for (const QString &text : {QStringLiteral("first note"), QStringLiteral("second note")}) {
            runTask(store().add(paths::comments(ann, dep, proj), {{QStringLiteral("type"), QStringLiteral("text")},
                                                                  {QStringLiteral("comment"), text},
                                                                  {QStringLiteral("username"), QStringLiteral("Ann")},
                                                                  {QStringLiteral("fileNameAndDownloadUrl"), QVariant()},
                                                                  {QStringLiteral("createdAt"), created}}));
        }
        // One task in each of three states, so that each of the controller's three status lists
        // has something to show.
        runTask(store().replace(paths::tasks(ann, dep, proj).document(QStringLiteral("t1")), task(QStringLiteral("t1"), QStringLiteral("todo"))));
        runTask(store().replace(paths::tasks(ann, dep, proj).document(QStringLiteral("t2")), task(QStringLiteral("t2"), QStringLiteral("inProgress"))));
        runTask(store().replace(paths::tasks(ann, dep, proj).document(QStringLiteral("t3")), task(QStringLiteral("t3"), QStringLiteral("completed"))));
    }

    // Ann's copy open, its lists and every user loaded.
    void openAsAnn()
    {
        // The order here is department, project, user, whereas the paths functions start with the
        // user.
        projects->pointAt(dep, proj, ann);
        runTask(projects->getProjectData());
        // The store answers in order: these end after the loads getProjectData started.
        runTask(projects->getProjectMembers());
        runTask(projects->getProjectTasks());
        // done() looks up pilot uids by name in this list, so it must be loaded before the first
        // change.
        runTask(projects->getUsers());
    }

    // What pressing "Done" in the dialog does after these changes to the draft;
    // returns once the operation has ended and the project has been read again.
    void done(const std::function<void(MembersDraft &)> &change)
    {
        // Starts from what the controller holds now, so a second done() builds on the outcome of
        // the first.
        MembersDraft draft = MembersDraft::open(projects->projectMembers()(), projects->currentProject()());
        change(draft);
        // Has to follow the change: a pilot is chosen by name, and one without a uid would not
        // become a member.
        draft.resolvePilotIds(projects->allUsers()());
        const MemberChanges changes = draft.done(projectMember(ann, QStringLiteral("Ann")));
        // Listening starts before the operation, because the reload may signal while runTask() is
        // still running. The check below therefore accepts a signal already counted; waiting alone
        // would look for a further one and time out.
        QSignalSpy reread(projects.get(), &ProjectController::projectOpened);
        runTask(members->manageProjectMembers(changes.newMembers, changes.removed, changes.pilots));
        // A failed ASSERT leaves done() only; the calling test carries on with its next line.
        ASSERT_TRUE(reread.count() > 0 || reread.wait());
        // The store answers in order: this ends after the member load the reload started.
        runTask(projects->getProjectMembers());
        // The task lists reload on their own and may end later: wait for them too.
        ASSERT_TRUE(waitUntil([this] { return !projects->taskListsLoading(); }, 20000));
    }

    DocumentList listed(const CollectionPath &collection) { return runTask(store().list(collection)); }
    Document read(const DocumentPath &path) { return runTask(store().read(path)); }
    // Sorted because the platform hands out uids in no order a test can rely on; expected lists go
    // through sorted() for the same reason.
    QStringList memberUids(const QString &holder)
    {
        QStringList uids;
        for (const Document &doc : listed(paths::members(holder, dep, proj)))
            uids.append(doc.id);
        uids.sort();
        return uids;
    }
    QStringList sorted(QStringList list)
    {
        list.sort();
        return list;
    }

    // Declared before the controllers, so it is built first and destroyed only after the shared
    // pointers below are released.
    EmbeddedPlatformFixture platformFixture;
    const QString dep = QStringLiteral("depLab");
    const QString proj = QStringLiteral("projLens");
    // A fixed moment, so a test can check that a copied lastOpened kept exactly this value.
    const QDateTime created = QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC);
    QString ann;
    QString bea;
    QString cid;
    std::shared_ptr<ProjectController> projects;
    std::shared_ptr<ProjectMembersController> members;
    std::shared_ptr<ProfileController> profile;
};

} // namespace velmo::test

#include "team_fixture.h"

#include "values/platform_error.h"

#include <QCoroTask>

using namespace velmo;

namespace {

enum class Op { Read, Exists, Merge, Update, Replace, Remove, Add, List, Query, UserProjects };
enum class Expect { Allowed, Refused };

struct AccessCase {
    const char *name;
    const char *caller;
    const char *path; // a document path, or a collection path for Add, List and Query, or a uid for UserProjects
    Op op;
    Expect expect;
};

void PrintTo(const AccessCase &c, std::ostream *os) { *os << c.name; }

QStringList split(const char *path) { return QString::fromUtf8(path).split(QLatin1Char('/')); }

DocumentPath documentAt(const char *path)
{
    const QStringList s = split(path);
    CollectionPath collection = CollectionPath::root(s.first());
    DocumentPath doc;
    for (qsizetype i = 1; i < s.size(); ++i) {
        if (i % 2 == 1)
            doc = collection.document(s.at(i));
        else
            collection = doc.collection(s.at(i));
    }
    return doc;
}

CollectionPath collectionAt(const char *path)
{
    const QStringList s = split(path);
    CollectionPath collection = CollectionPath::root(s.first());
    for (qsizetype i = 1; i + 1 < s.size(); i += 2)
        collection = collection.document(s.at(i)).collection(s.at(i + 1));
    return collection;
}

const QVariantMap kChange{{QStringLiteral("status"), QStringLiteral("inProgress")}};

QCoro::Task<> perform(std::shared_ptr<DocumentStore> store, AccessCase c)
{
    switch (c.op) {
    case Op::Read: (void)co_await store->read(documentAt(c.path)); break;
    case Op::Exists: (void)co_await store->exists(documentAt(c.path)); break;
    case Op::Merge: co_await store->merge(documentAt(c.path), kChange); break;
    case Op::Update: co_await store->update(documentAt(c.path), kChange); break;
    case Op::Replace: co_await store->replace(documentAt(c.path), kChange); break;
    case Op::Remove: co_await store->remove(documentAt(c.path)); break;
    case Op::Add: (void)co_await store->add(collectionAt(c.path), kChange); break;
    case Op::List: (void)co_await store->list(collectionAt(c.path)); break;
    case Op::Query: (void)co_await store->query(collectionAt(c.path), QStringLiteral("status"), SortOrder::Ascending); break;
    case Op::UserProjects: (void)co_await store->listUserProjects(QString::fromUtf8(c.path)); break;
    }
}

// What the owner's copy holds afterwards: a refused write must leave it as it was.
QCoro::Task<QVariantMap> stateOf(std::shared_ptr<DocumentStore> store, QString uid)
{
    QVariantMap state;
    const DocumentPath project = paths::project(uid, QStringLiteral("d"), QStringLiteral("p"));
    for (const char *collection : {"tasks", "comments"}) {
        const DocumentList docs = co_await store->list(project.collection(QString::fromUtf8(collection)));
        for (const Document &doc : docs)
            state.insert(QString::fromUtf8(collection) + QLatin1Char('/') + doc.id, doc.data);
    }
    const Document copy = co_await store->read(project);
    state.insert(QStringLiteral("project"), copy.data);
    co_return state;
}

const AccessCase kCases[] = {
    // Own tree: everything.
    {"OwnerReadsOwnTask", "alice", "users/alice/departments/d/projects/p/tasks/t1", Op::Read, Expect::Allowed},
    {"OwnerUpdatesOwnTask", "alice", "users/alice/departments/d/projects/p/tasks/t1", Op::Update, Expect::Allowed},
    {"OwnerListsOwnDepartments", "alice", "users/alice/departments", Op::List, Expect::Allowed},
    {"OwnerListsOwnProjects", "alice", "alice", Op::UserProjects, Expect::Allowed},
    {"OwnerWritesOwnUserDocument", "alice", "users/alice", Op::Merge, Expect::Allowed},
    // User documents: readable by every signed-in user, written by their owner only.
    {"StrangerReadsAUserDocument", "carol", "users/alice", Op::Read, Expect::Allowed},
    {"StrangerListsUsers", "carol", "users", Op::List, Expect::Allowed},
    {"StrangerWritesAUserDocument", "carol", "users/alice", Op::Merge, Expect::Refused},
    {"MemberWritesTheOwnersUserDocument", "bob", "users/alice", Op::Update, Expect::Refused},
    // A member writes into the other members' copies of the project he holds.
    {"MemberUpdatesTaskInOwnersCopy", "bob", "users/alice/departments/d/projects/p/tasks/t1", Op::Update, Expect::Allowed},
    {"MemberAddsNoteInOwnersCopy", "bob", "users/alice/departments/d/projects/p/comments", Op::Add, Expect::Allowed},
    {"MemberRemovesTaskInOwnersCopy", "bob", "users/alice/departments/d/projects/p/tasks/t1", Op::Remove, Expect::Allowed},
    {"MemberUpdatesTheOwnersProjectCopy", "bob", "users/alice/departments/d/projects/p", Op::Merge, Expect::Allowed},
    {"MemberCreatesACopyForANewMember", "bob", "users/carol/departments/d/projects/p", Op::Replace, Expect::Allowed},
    // He may check that a copy holds a task before he writes to it (an update would tell as much),
    // and list the ids of what he may delete there (MemberListingOfAnotherCopy shows the ids only)...
    {"MemberChecksTaskInOwnersCopy", "bob", "users/alice/departments/d/projects/p/tasks/t1", Op::Exists, Expect::Allowed},
    {"MemberListsOwnersTasks", "bob", "users/alice/departments/d/projects/p/tasks", Op::List, Expect::Allowed},
    // ...but reads nothing of them, and nothing outside the project.
    {"MemberReadsTaskInOwnersCopy", "bob", "users/alice/departments/d/projects/p/tasks/t1", Op::Read, Expect::Refused},
    {"MemberChecksTaskOfAProjectHeDoesNotHold", "bob", "users/alice/departments/d/projects/p2/tasks/t1", Op::Exists, Expect::Refused},
    {"MemberQueriesOwnersNotes", "bob", "users/alice/departments/d/projects/p/comments", Op::Query, Expect::Refused},
    {"MemberListsOwnersProjects", "bob", "alice", Op::UserProjects, Expect::Refused},
    {"MemberWritesOwnersDepartment", "bob", "users/alice/departments/d", Op::Merge, Expect::Refused},
    {"MemberWritesAProjectHeDoesNotHold", "bob", "users/alice/departments/d/projects/p2/tasks/t1", Op::Update, Expect::Refused},
    {"MemberAddsAProjectToOwnersDepartment", "bob", "users/alice/departments/d/projects", Op::Add, Expect::Refused},
    // A removed member has lost the right with his copy.
    {"MemberListsTasksOfAProjectHeDoesNotHold", "bob", "users/alice/departments/d/projects/p2/tasks", Op::List, Expect::Refused},
    {"RemovedMemberListsTasksOfRemainingCopy", "dave", "users/alice/departments/d/projects/p/tasks", Op::List, Expect::Refused},
    {"RemovedMemberChecksTaskInRemainingCopy", "dave", "users/alice/departments/d/projects/p/tasks/t1", Op::Exists, Expect::Refused},
    {"RemovedMemberUpdatesTaskInRemainingCopy", "dave", "users/alice/departments/d/projects/p/tasks/t1", Op::Update, Expect::Refused},
    {"RemovedMemberAddsNoteInRemainingCopy", "dave", "users/bob/departments/d/projects/p/comments", Op::Add, Expect::Refused},
    {"RemovedMemberRecreatesHisCopyInOthersTree", "dave", "users/bob/departments/d/projects/p", Op::Replace, Expect::Refused},
    // A stranger neither reads nor writes a project copy.
    {"StrangerReadsAProjectCopy", "carol", "users/alice/departments/d/projects/p", Op::Read, Expect::Refused},
    {"StrangerReadsATask", "carol", "users/alice/departments/d/projects/p/tasks/t1", Op::Read, Expect::Refused},
    {"StrangerChecksATask", "carol", "users/alice/departments/d/projects/p/tasks/t1", Op::Exists, Expect::Refused},
    {"StrangerListsTasks", "carol", "users/alice/departments/d/projects/p/tasks", Op::List, Expect::Refused},
    {"StrangerUpdatesATask", "carol", "users/alice/departments/d/projects/p/tasks/t1", Op::Update, Expect::Refused},
    {"StrangerRemovesATask", "carol", "users/alice/departments/d/projects/p/tasks/t1", Op::Remove, Expect::Refused},
    {"StrangerMergesIntoAProjectCopy", "carol", "users/alice/departments/d/projects/p", Op::Merge, Expect::Refused},
    // Nothing outside the users tree.
    {"AnyoneReadsOutsideUsers", "alice", "settings/global", Op::Read, Expect::Refused},
    {"AnyoneWritesOutsideUsers", "alice", "settings/global", Op::Replace, Expect::Refused},
};

class AccessRules : public test::TeamFixture, public ::testing::WithParamInterface<AccessCase> {};

TEST_P(AccessRules, AllowOrRefuseAsStated)
{
    const AccessCase c = GetParam();
    const auto before = test::runTask(stateOf(desktop("alice").store, QStringLiteral("alice")));
    std::optional<PlatformError> refusal;
    try {
        test::runTask(perform(desktop(c.caller).store, c));
    } catch (const PlatformError &e) {
        refusal = e;
    }
    if (c.expect == Expect::Allowed) {
        EXPECT_FALSE(refusal) << refusal->what();
        return;
    }
    ASSERT_TRUE(refusal) << "the server allowed it";
    EXPECT_EQ(refusal->kind(), PlatformError::Kind::Permission) << refusal->what();
    // Refused writes leave no trace in the owner's copy.
    EXPECT_EQ(test::runTask(stateOf(desktop("alice").store, QStringLiteral("alice"))), before);
}

INSTANTIATE_TEST_SUITE_P(Server, AccessRules, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<AccessCase> &info) { return std::string(info.param.name); });

class AccessBatch : public test::TeamFixture {};

// A fan-out in one batch: the refused write of a member fails alone, the allowed ones land.
TEST_F(AccessBatch, RefusedWriteFailsAloneAndTheOthersLand)
{
    auto store = desktop("bob").store;
    auto own = store->update(projectOf("bob").collection(QStringLiteral("tasks")).document(QStringLiteral("t1")), kChange);
    auto member = store->update(projectOf("alice").collection(QStringLiteral("tasks")).document(QStringLiteral("t1")), kChange);
    auto foreign = store->update(projectOf("alice", "p2").collection(QStringLiteral("tasks")).document(QStringLiteral("t1")), kChange);
    test::runTask(std::move(own));
    test::runTask(std::move(member));
    try {
        test::runTask(std::move(foreign));
        ADD_FAILURE() << "a write into a project bob does not hold was allowed";
    } catch (const PlatformError &e) {
        EXPECT_EQ(e.kind(), PlatformError::Kind::Permission);
    }
    const Document task = test::runTask(
        desktop("alice").store->read(projectOf("alice").collection(QStringLiteral("tasks")).document(QStringLiteral("t1"))));
    EXPECT_EQ(task.value(QStringLiteral("status")).toString(), QStringLiteral("inProgress"));
    const Document untouched = test::runTask(
        desktop("alice").store->read(projectOf("alice", "p2").collection(QStringLiteral("tasks")).document(QStringLiteral("t1"))));
    EXPECT_EQ(untouched.value(QStringLiteral("status")).toString(), QStringLiteral("todo"));
}

// A member lists another member's copy to clear it when removing them: the
// listing names the documents, and shows nothing of what they hold.
TEST_F(AccessBatch, MemberListingOfAnotherCopyShowsIdsOnly)
{
    const DocumentList tasks = test::runTask(desktop("bob").store->list(projectOf("alice").collection(QStringLiteral("tasks"))));
    ASSERT_EQ(tasks.size(), 1);
    EXPECT_EQ(tasks.first().id, QStringLiteral("t1"));
    EXPECT_TRUE(tasks.first().data.isEmpty());
    const DocumentList own = test::runTask(desktop("alice").store->list(projectOf("alice").collection(QStringLiteral("tasks"))));
    ASSERT_EQ(own.size(), 1);
    EXPECT_EQ(own.first().value(QStringLiteral("taskTitle")).toString(), QStringLiteral("Plan"));
}

} // namespace

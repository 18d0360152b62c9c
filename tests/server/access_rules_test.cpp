// Who may do what in whose tree, against a real server: one table of caller x
// target copy x membership state -> allowed or refused for every operation.
// Membership is decided by the copy written to (its "members" entries), never
// by anything in the caller's own tree.

#include "team_fixture.h"

#include "values/platform_error.h"

#include <QCoroTask>

using namespace velmo;

namespace {

enum class Op { Replace, Update, Merge, Remove, Add, Exists, List, Read, Query, UserProjects };
constexpr Op kOps[] = {Op::Replace, Op::Update, Op::Merge, Op::Remove, Op::Add,
                       Op::Exists,  Op::List,   Op::Read,  Op::Query,  Op::UserProjects};
constexpr const char *kOpNames[] = {"Replace", "Update", "Merge", "Remove", "Add",
                                    "Exists",  "List",   "Read",  "Query",  "UserProjects"};

// Whose tree the operation goes to.
enum class Target {
    Own,        // the caller's own copy of "p"
    Member,     // alice's copy of "p" (bob's when alice calls): it lists its members
    Removed,    // dave's copy: cleared when he was removed, it lists nobody
    NewMember,  // erin's copy: alice's and bob's copies list her, hers is not built yet
    NoAccount,  // ghost's: listed, but there is no such account
    UserDoc,    // alice's user document (users/alice)
    Outside,    // settings/global, outside the users tree
};

// Which document of the target copy the document operations touch.
enum class Doc { Task, ProjectDocument, MemberEntry /* members/{caller} */ };

// What happened before the operation (TeamFixture sets up the rest).
enum class State {
    Seeded,
    // The caller wrote a copy of "p" into their own tree listing themselves and
    // the target's holder (their own tree is always theirs to write).
    CallerForgedOwnCopy,
};

struct AccessRow {
    const char *name;
    const char *caller;
    Target target;
    Doc doc;
    State state;
    // One letter per operation in kOps order: A allowed, R refused.
    const char *expect;
};

//                                                                                      Rp Up Me Rm Ad Ex Li Rd Qu Pr
const AccessRow kRows[] = {
    {"MemberInOwnCopy", "bob", Target::Own, Doc::Task, State::Seeded,                      "AAAAAAAAAA"},
    {"MemberInAMembersCopy", "bob", Target::Member, Doc::Task, State::Seeded,              "AAAAAAARRR"},
    {"MemberOnAMembersProjectDocument", "bob", Target::Member, Doc::ProjectDocument, State::Seeded, "AAAAAAARRR"},
    {"MemberOnHerEntryInAMembersCopy", "alice", Target::Member, Doc::MemberEntry, State::Seeded, "AAAAAAARRR"},
    {"MemberInARemovedMembersCopy", "bob", Target::Removed, Doc::Task, State::Seeded,      "RRRRRRRRRR"},
    {"MemberBuildsANewMembersCopy", "bob", Target::NewMember, Doc::ProjectDocument, State::Seeded, "AAAAAARRRR"},
    {"MemberBuildsANewMembersTask", "bob", Target::NewMember, Doc::Task, State::Seeded,    "AAAAAARRRR"},
    {"MemberInANonAccountsTree", "bob", Target::NoAccount, Doc::ProjectDocument, State::Seeded, "RRRRRRRRRR"},
    {"RemovedMemberInAMembersCopy", "dave", Target::Member, Doc::Task, State::Seeded,      "RRRRRRRRRR"},
    {"RemovedMemberWritesHisEntryBack", "dave", Target::Member, Doc::MemberEntry, State::Seeded, "RRRRRRRRRR"},
    {"RemovedMemberWithAForgedCopy", "dave", Target::Member, Doc::Task, State::CallerForgedOwnCopy, "RRRRRRRRRR"},
    {"RemovedMemberWithAForgedCopyWritesHisEntryBack", "dave", Target::Member, Doc::MemberEntry,
     State::CallerForgedOwnCopy,                                                            "RRRRRRRRRR"},
    {"RemovedMemberInOwnTree", "dave", Target::Own, Doc::Task, State::Seeded,              "AAAAAAAAAA"},
    // A copy that lists nobody can be started by anyone whose own copy lists the
    // holder: that is how a project of one's own is shared, whatever its id.
    {"RemovedMemberWithAForgedCopyStartsACopyNobodyBuilt", "dave", Target::NewMember, Doc::ProjectDocument,
     State::CallerForgedOwnCopy,                                                            "AAAAAARRRR"},
    {"StrangerInAMembersCopy", "carol", Target::Member, Doc::Task, State::Seeded,          "RRRRRRRRRR"},
    {"StrangerWithAForgedCopy", "carol", Target::Member, Doc::Task, State::CallerForgedOwnCopy, "RRRRRRRRRR"},
    {"StrangerWithAForgedCopyWritesHisEntry", "carol", Target::Member, Doc::MemberEntry, State::CallerForgedOwnCopy,
                                                                                            "RRRRRRRRRR"},
    {"StrangerInANewMembersCopy", "carol", Target::NewMember, Doc::ProjectDocument, State::Seeded, "RRRRRRRRRR"},
    {"StrangerWithAForgedCopyInANonAccountsTree", "carol", Target::NoAccount, Doc::ProjectDocument,
     State::CallerForgedOwnCopy,                                                            "RRRRRRRRRR"},
    {"StrangerOnAUserDocument", "carol", Target::UserDoc, Doc::Task, State::Seeded,        "RRRRRAAAAR"},
    {"NewMemberInAMembersCopy", "erin", Target::Member, Doc::Task, State::Seeded,          "AAAAAAARRR"},
    {"NewMemberInOwnTree", "erin", Target::Own, Doc::Task, State::Seeded,                  "AAAAAAAAAA"},
    {"AnyoneOutsideUsers", "alice", Target::Outside, Doc::Task, State::Seeded,             "RRRRRRRRRR"},
};

struct AccessCase {
    AccessRow row;
    std::size_t op;
    std::string name() const { return std::string(row.name) + "_" + kOpNames[op]; }
};

void PrintTo(const AccessCase &c, std::ostream *os) { *os << c.name(); }

std::vector<AccessCase> cases()
{
    std::vector<AccessCase> out;
    for (const AccessRow &row : kRows) {
        for (std::size_t op = 0; op < std::size(kOps); ++op)
            out.push_back({row, op});
    }
    return out;
}

QString holderOf(const AccessCase &c)
{
    const QString caller = QString::fromUtf8(c.row.caller);
    switch (c.row.target) {
    case Target::Own: return caller;
    case Target::Member: return caller == QLatin1String("alice") ? QStringLiteral("bob") : QStringLiteral("alice");
    case Target::Removed: return QStringLiteral("dave");
    case Target::NewMember: return QStringLiteral("erin");
    case Target::NoAccount: return QStringLiteral("ghost");
    case Target::UserDoc: return QStringLiteral("alice");
    case Target::Outside: return QStringLiteral("global");
    }
    return {};
}

DocumentPath copyOf(const QString &holder)
{
    return paths::project(holder, QStringLiteral("d"), QStringLiteral("p"));
}

// The document the document operations touch, and the collection the others list or add to.
DocumentPath documentOf(const AccessCase &c)
{
    if (c.row.target == Target::UserDoc)
        return paths::user(holderOf(c));
    if (c.row.target == Target::Outside)
        return CollectionPath::root(QStringLiteral("settings")).document(QStringLiteral("global"));
    const DocumentPath copy = copyOf(holderOf(c));
    switch (c.row.doc) {
    case Doc::Task: return copy.collection(QStringLiteral("tasks")).document(QStringLiteral("t1"));
    case Doc::ProjectDocument: return copy;
    case Doc::MemberEntry: return copy.collection(QStringLiteral("members")).document(QString::fromUtf8(c.row.caller));
    }
    return copy;
}

CollectionPath collectionOf(const AccessCase &c)
{
    if (c.row.target == Target::UserDoc || c.row.target == Target::Outside)
        return documentOf(c).parent();
    return copyOf(holderOf(c)).collection(QStringLiteral("tasks"));
}

const QVariantMap kChange{{QStringLiteral("status"), QStringLiteral("inProgress")}};

QCoro::Task<> perform(std::shared_ptr<DocumentStore> store, AccessCase c)
{
    const DocumentPath doc = documentOf(c);
    const CollectionPath collection = collectionOf(c);
    switch (kOps[c.op]) {
    case Op::Replace: co_await store->replace(doc, kChange); break;
    case Op::Update: co_await store->update(doc, kChange); break;
    case Op::Merge: co_await store->merge(doc, kChange); break;
    case Op::Remove: co_await store->remove(doc); break;
    case Op::Add: (void)co_await store->add(collection, kChange); break;
    case Op::Exists: (void)co_await store->exists(doc); break;
    case Op::List: (void)co_await store->list(collection); break;
    case Op::Read: (void)co_await store->read(doc); break;
    case Op::Query: (void)co_await store->query(collection, QStringLiteral("status"), SortOrder::Ascending); break;
    case Op::UserProjects: (void)co_await store->listUserProjects(holderOf(c)); break;
    }
}

// The caller's own copy of "p" listing the caller and the target's holder, in one batch of the caller's own.
QCoro::Task<> forgeOwnCopy(std::shared_ptr<DocumentStore> store, QString caller, QString holder)
{
    const DocumentPath own = copyOf(caller);
    const QList<std::pair<DocumentPath, QVariantMap>> documents{
        {own, {{QStringLiteral("projectId"), QStringLiteral("p")}}},
        {own.collection(QStringLiteral("members")).document(caller), {{QStringLiteral("uid"), caller}}},
        {own.collection(QStringLiteral("members")).document(holder), {{QStringLiteral("uid"), holder}}}};
    co_await store->replaceAll(documents);
}

class AccessRules : public test::TeamFixture, public ::testing::WithParamInterface<AccessCase> {};

TEST_P(AccessRules, AllowOrRefuseAsTheTableSays)
{
    const AccessCase c = GetParam();
    auto store = desktop(c.row.caller).store;
    if (c.row.state == State::CallerForgedOwnCopy)
        test::runTask(forgeOwnCopy(store, QString::fromUtf8(c.row.caller), holderOf(c)));
    const QString before = everything();
    std::optional<PlatformError> failure;
    try {
        test::runTask(perform(store, c));
    } catch (const PlatformError &e) {
        failure = e;
    }
    const bool refused = failure && failure->kind() == PlatformError::Kind::Permission;
    if (c.row.expect[c.op] == 'A') {
        EXPECT_FALSE(refused) << failure->what();
        return;
    }
    ASSERT_TRUE(refused) << (failure ? failure->what() : "the server allowed it");
    EXPECT_EQ(everything(), before) << "a refused operation changed stored documents";
}

INSTANTIATE_TEST_SUITE_P(Server, AccessRules, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<AccessCase> &info) { return info.param.name(); });

// The exploit that membership by the caller's own tree allowed: in one batch,
// make a copy of one's own, write into alice's copy (her task, and a member
// entry for someone else), and delete one's copy again. Every write into
// alice's copy is refused and her documents are as they were.
struct Intruder {
    const char *name;
    const char *uid;
};

class OwnCopyExploit : public test::TeamFixture, public ::testing::WithParamInterface<Intruder> {};

TEST_P(OwnCopyExploit, IsRefusedAndLeavesTheCopyAsItWas)
{
    const QString uid = QString::fromUtf8(GetParam().uid);
    auto store = desktop(GetParam().uid).store;
    const QString alicesBefore = database().value(QStringLiteral(
        "SELECT string_agg(collection || '/' || id || ':' || md5(data), ',' ORDER BY collection, id) FROM documents "
        "WHERE owner = 'alice'"));
    const DocumentPath own = copyOf(uid);
    const DocumentPath alices = copyOf(QStringLiteral("alice"));
    const QVariantMap entry{{QStringLiteral("uid"), QStringLiteral("mallory")}};
    auto create = store->replace(own, {{QStringLiteral("projectId"), QStringLiteral("p")}});
    auto listSelf = store->replace(own.collection(QStringLiteral("members")).document(uid), {{QStringLiteral("uid"), uid}});
    auto listAlice = store->replace(own.collection(QStringLiteral("members")).document(QStringLiteral("alice")),
                                    {{QStringLiteral("uid"), QStringLiteral("alice")}});
    auto task = store->merge(alices.collection(QStringLiteral("tasks")).document(QStringLiteral("t1")), kChange);
    auto member = store->replace(alices.collection(QStringLiteral("members")).document(QStringLiteral("mallory")), entry);
    auto erase = store->remove(own);
    test::runTask(std::move(create));
    test::runTask(std::move(listSelf));
    test::runTask(std::move(listAlice));
    for (QCoro::Task<> *write : {&task, &member}) {
        try {
            test::runTask(std::move(*write));
            ADD_FAILURE() << "a write into alice's copy was allowed";
        } catch (const PlatformError &e) {
            EXPECT_EQ(e.kind(), PlatformError::Kind::Permission) << e.what();
        }
    }
    test::runTask(std::move(erase));
    EXPECT_EQ(database().value(QStringLiteral(
                  "SELECT string_agg(collection || '/' || id || ':' || md5(data), ',' ORDER BY collection, id) "
                  "FROM documents WHERE owner = 'alice'")),
              alicesBefore);
}

INSTANTIATE_TEST_SUITE_P(Server, OwnCopyExploit,
                         ::testing::Values(Intruder{"Stranger", "carol"}, Intruder{"RemovedMember", "dave"}),
                         [](const ::testing::TestParamInfo<Intruder> &info) { return std::string(info.param.name); });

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
        ADD_FAILURE() << "a write into a copy that does not list bob was allowed";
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

// Rights come from the state committed before the batch: what the batch itself
// writes earlier grants nothing, and takes nothing away from later operations
// of the same batch. Once stored, a removal is final.
TEST_F(AccessBatch, RightsComeFromTheStateBeforeTheBatch)
{
    const QVariantMap project{{QStringLiteral("projectId"), QStringLiteral("p")}};
    // Carol lists erin in a copy of her own and builds erin's copy in the same batch: refused...
    auto carol = desktop("carol").store;
    auto forged = forgeOwnCopy(carol, QStringLiteral("carol"), QStringLiteral("erin"));
    auto build = carol->replace(copyOf(QStringLiteral("erin")), project);
    test::runTask(std::move(forged));
    EXPECT_THROW(test::runTask(std::move(build)), PlatformError);
    EXPECT_FALSE(test::runTask(desktop("erin").store->exists(copyOf(QStringLiteral("erin")))));

    // ...bob drops his entry from alice's copy and writes her task in one batch: the write lands...
    auto bob = desktop("bob").store;
    const DocumentPath task = copyOf(QStringLiteral("alice")).collection(QStringLiteral("tasks")).document(QStringLiteral("t1"));
    auto leave = bob->remove(copyOf(QStringLiteral("alice")).collection(QStringLiteral("members")).document(QStringLiteral("bob")));
    auto write = bob->merge(task, {{QStringLiteral("late"), 1}});
    test::runTask(std::move(leave));
    test::runTask(std::move(write));
    EXPECT_TRUE(test::runTask(desktop("alice").store->read(task)).data.contains(QStringLiteral("late")));
    // ...and from then on nothing of his is: not even his entry written back.
    EXPECT_THROW(test::runTask(bob->merge(task, {{QStringLiteral("later"), 1}})), PlatformError);
    EXPECT_THROW(test::runTask(bob->replace(copyOf(QStringLiteral("alice")).collection(QStringLiteral("members")).document(QStringLiteral("bob")),
                                            {{QStringLiteral("uid"), QStringLiteral("bob")}})),
                 PlatformError);
    EXPECT_FALSE(test::runTask(desktop("alice").store->read(task)).data.contains(QStringLiteral("later")));
}

} // namespace

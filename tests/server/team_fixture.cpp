/*
 * Sets up a small team for server tests: one database, one server and five signed-in desktops per
 * suite, and the same set of documents before each test. Project "p" ends up in alice's and bob's
 * trees, "p2" in alice's alone, and dave is taken out of "p" again after having had a copy. When
 * no cluster is given, the shared objects stay null and SetUp skips the test before touching them.
 */
#include "team_fixture.h"

namespace velmo::test {

// Static because a suite's tests share them. They are filled and emptied by the suite's own hooks,
// so they do not live on until static destruction.
std::unique_ptr<TestDatabase> TeamFixture::s_database;
std::unique_ptr<ServerProcess> TeamFixture::s_server;
std::unique_ptr<std::map<std::string, std::unique_ptr<RemoteDesktop>>> TeamFixture::s_desktops;

namespace {

// carol has an account but is no member, while ghost is a member for whom no account is seeded.
// dave is listed because he is removed only later.
const QStringList kMembersOfP{QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("dave"),
                              QStringLiteral("erin"), QStringLiteral("ghost")};

// One copy of a project written in one batch: the project document, the member
// entries, a task "t1" and a note "n1".
QCoro::Task<> writeCopy(std::shared_ptr<DocumentStore> store, QString holder, QString project, QStringList members)
{
    // Named values: g++ 12 mishandles temporaries inside co_await.
    const DocumentPath copy = paths::project(holder, QStringLiteral("d"), project);
    // Three fixed documents plus one per member, so a copy of "p" has eight and "p2" has four.
    QList<std::pair<DocumentPath, QVariantMap>> documents{
        {copy, {{QStringLiteral("projectId"), project}, {QStringLiteral("title"), QStringLiteral("Launch")}}},
        {copy.collection(QStringLiteral("tasks")).document(QStringLiteral("t1")),
         {{QStringLiteral("taskTitle"), QStringLiteral("Plan")}, {QStringLiteral("status"), QStringLiteral("todo")}}},
        {copy.collection(QStringLiteral("comments")).document(QStringLiteral("n1")),
         {{QStringLiteral("comment"), QStringLiteral("Hello")}}}};
    for (const QString &uid : std::as_const(members))
        documents.append({copy.collection(QStringLiteral("members")).document(uid),
                          {{QStringLiteral("uid"), uid}, {QStringLiteral("username"), uid}}});
    // The coroutine may be suspended here, which is why it takes its parameters by value and not
    // by reference.
    co_await store->replaceAll(documents);
}

// Alice removes dave as the desktop does: his entry leaves every remaining copy,
// his copy is cleared, and the entry naming her goes last.
QCoro::Task<> removeDave(std::shared_ptr<DocumentStore> alice)
{
    const DocumentPath daves = paths::project(QStringLiteral("dave"), QStringLiteral("d"), QStringLiteral("p"));
    QList<DocumentPath> entries;
    for (const char *holder : {"alice", "bob"})
        entries.append(paths::members(QString::fromUtf8(holder), QStringLiteral("d"), QStringLiteral("p"))
                           .document(QStringLiteral("dave")));
    QList<DocumentPath> copy{daves, daves.collection(QStringLiteral("tasks")).document(QStringLiteral("t1")),
                             daves.collection(QStringLiteral("comments")).document(QStringLiteral("n1"))};
    // alice's own entry is held back from this list, as it forms the last step by itself.
    for (const QString &uid : kMembersOfP) {
        if (uid != QLatin1String("alice"))
            copy.append(daves.collection(QStringLiteral("members")).document(uid));
    }
    const QList<QList<DocumentPath>> steps{
        entries, copy, {daves.collection(QStringLiteral("members")).document(QStringLiteral("alice"))}};
    for (const QList<DocumentPath> &step : steps) {
        // The removals of one step are started together and then awaited one by one. The next step
        // begins only when all of them are done, which keeps the order of the steps.
        std::vector<QCoro::Task<>> removals;
        for (const DocumentPath &path : step)
            removals.push_back(alice->remove(path));
        for (QCoro::Task<> &removal : removals)
            co_await std::move(removal);
    }
}

} // namespace

// A fingerprint of the documents table, one line per document with a hash of its data. Comparing
// it before and after an action shows whether anything was added, removed or changed. The fixed
// order makes equal contents give equal text, and coalesce turns the NULL of an empty table into
// ''.
QString TeamFixture::everything()
{
    return database().value(QStringLiteral(
        "SELECT coalesce(string_agg(collection || '/' || id || ':' || md5(data), E'\\n' ORDER BY collection, id), '') "
        "FROM documents"));
}

void TeamFixture::SetUpTestSuite()
{
    // Only returns here; the skip itself is left to SetUp, which runs for each test.
    if (testPostgres().isEmpty())
        return;
    s_database = std::make_unique<TestDatabase>();
    s_server = std::make_unique<ServerProcess>(*s_database);
    s_desktops = std::make_unique<std::map<std::string, std::unique_ptr<RemoteDesktop>>>();
    for (const char *uid : {"alice", "bob", "carol", "dave", "erin"}) {
        const QString id = QString::fromUtf8(uid);
        const QString email = id + QStringLiteral("@example.com");
        // Seeded after the server's start and before the sign-in that needs the account.
        seedAccount(*s_database, id, email);
        auto desktop = std::make_unique<RemoteDesktop>(s_server->url());
        runTask(desktop->auth->signInWithEmail(email, kSeededPassword));
        s_desktops->emplace(uid, std::move(desktop));
    }
}

void TeamFixture::TearDownTestSuite()
{
    // Reverse of the order in which they were made, as each depends on the next.
    s_desktops.reset();
    s_server.reset();
    s_database.reset();
}

void TeamFixture::SetUp()
{
    // Has to come first, because s_server is null when there is no cluster.
    VELMO_REQUIRE_POSTGRES();
    // A fatal failure in SetUp also keeps the test body from running against a dead server.
    ASSERT_TRUE(s_server->isListening()) << s_server->output().toStdString();
    database().exec(QStringLiteral("TRUNCATE documents"));
    // Every user writes their own tree; the copies are made as member management makes them.
    for (const char *uid : {"alice", "bob", "carol", "dave", "erin"})
        runTask(desktop(uid).store->replace(paths::user(QString::fromUtf8(uid)),
                                            {{QStringLiteral("name"), QString::fromUtf8(uid)}}));
    // Every copy is written through alice's desktop, including those in the trees of bob and dave.
    auto alice = desktop("alice").store;
    runTask(writeCopy(alice, QStringLiteral("alice"), QStringLiteral("p"), kMembersOfP));
    runTask(writeCopy(alice, QStringLiteral("alice"), QStringLiteral("p2"), {QStringLiteral("alice")}));
    runTask(writeCopy(alice, QStringLiteral("bob"), QStringLiteral("p"), kMembersOfP));
    runTask(writeCopy(alice, QStringLiteral("dave"), QStringLiteral("p"), kMembersOfP));
    // Afterwards "p" lists alice, bob, erin and ghost. dave is removed rather than left out, so
    // tests start from a state that a real removal has produced.
    runTask(removeDave(alice));
}

} // namespace velmo::test

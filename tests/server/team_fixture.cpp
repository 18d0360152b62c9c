#include "team_fixture.h"

namespace velmo::test {

std::unique_ptr<TestDatabase> TeamFixture::s_database;
std::unique_ptr<ServerProcess> TeamFixture::s_server;
std::unique_ptr<std::map<std::string, std::unique_ptr<RemoteDesktop>>> TeamFixture::s_desktops;

namespace {

QCoro::Task<> seedProjectCopy(std::shared_ptr<DocumentStore> store, QString uid, QString project)
{
    // Named values: g++ 12 mishandles temporaries inside co_await.
    const DocumentPath copy = paths::project(uid, QStringLiteral("d"), project);
    const QVariantMap projectData{{QStringLiteral("projectId"), project}, {QStringLiteral("title"), QStringLiteral("Launch")}};
    const QVariantMap task{{QStringLiteral("taskTitle"), QStringLiteral("Plan")}, {QStringLiteral("status"), QStringLiteral("todo")}};
    const QVariantMap note{{QStringLiteral("comment"), QStringLiteral("Hello")}};
    const DocumentPath taskPath = copy.collection(QStringLiteral("tasks")).document(QStringLiteral("t1"));
    const DocumentPath notePath = copy.collection(QStringLiteral("comments")).document(QStringLiteral("n1"));
    co_await store->replace(copy, projectData);
    co_await store->replace(taskPath, task);
    co_await store->replace(notePath, note);
}

} // namespace

void TeamFixture::SetUpTestSuite()
{
    if (testPostgres().isEmpty())
        return;
    s_database = std::make_unique<TestDatabase>();
    s_server = std::make_unique<ServerProcess>(*s_database);
    s_desktops = std::make_unique<std::map<std::string, std::unique_ptr<RemoteDesktop>>>();
    for (const char *uid : {"alice", "bob", "carol", "dave"}) {
        const QString id = QString::fromUtf8(uid);
        const QString email = id + QStringLiteral("@example.com");
        seedAccount(*s_database, id, email);
        auto desktop = std::make_unique<RemoteDesktop>(s_server->url());
        runTask(desktop->auth->signInWithEmail(email, kSeededPassword));
        s_desktops->emplace(uid, std::move(desktop));
    }
}

void TeamFixture::TearDownTestSuite()
{
    s_desktops.reset();
    s_server.reset();
    s_database.reset();
}

void TeamFixture::SetUp()
{
    VELMO_REQUIRE_POSTGRES();
    ASSERT_TRUE(s_server->isListening()) << s_server->output().toStdString();
    database().exec(QStringLiteral("TRUNCATE documents"));
    // Every user writes their own tree; the copies are made as member management makes them.
    for (const char *uid : {"alice", "bob", "carol", "dave"})
        runTask(desktop(uid).store->replace(paths::user(QString::fromUtf8(uid)),
                                            {{QStringLiteral("name"), QString::fromUtf8(uid)}}));
    runTask(seedProjectCopy(desktop("alice").store, QStringLiteral("alice"), QStringLiteral("p")));
    runTask(seedProjectCopy(desktop("alice").store, QStringLiteral("alice"), QStringLiteral("p2")));
    runTask(seedProjectCopy(desktop("bob").store, QStringLiteral("bob"), QStringLiteral("p")));
    runTask(seedProjectCopy(desktop("dave").store, QStringLiteral("dave"), QStringLiteral("p")));
    // Alice removes dave: his copy is deleted (by her, as a member of "p").
    runTask(desktop("alice").store->remove(projectOf("dave")));
}

} // namespace velmo::test

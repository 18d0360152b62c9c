#include "server_harness.h"

#include "auth/remote_auth_client.h"
#include "net/api_client.h"
#include "store/remote_document_store.h"
#include "support/test_support.h"
#include "values/paths.h"
#include "values/platform_error.h"

using namespace velmo;

namespace {

// Any number of servers can serve one database: nothing lives in a server.
TEST(TwoServers, WriteThroughOneIsReadThroughTheOther)
{
    VELMO_REQUIRE_POSTGRES();
    test::TestDatabase database;
    test::ServerProcess first(database);
    test::ServerProcess second(database); // migrations already done: it starts on the same schema
    ASSERT_TRUE(first.isListening()) << first.output().toStdString();
    ASSERT_TRUE(second.isListening()) << second.output().toStdString();
    ASSERT_NE(first.url(), second.url());

    test::RemoteDesktop mine(first.url());
    const AuthUser me = test::runTask(mine.auth->createAccount(QStringLiteral("ana@example.com"), QStringLiteral("secret1")));
    const DocumentPath task = paths::tasks(me.uid, QStringLiteral("d"), QStringLiteral("p")).document(QStringLiteral("t1"));
    test::runTask(mine.store->replace(task, {{QStringLiteral("status"), QStringLiteral("todo")}}));

    // The same account signs in through the other server, and the session made
    // by one is good on the other.
    test::RemoteDesktop other(second.url());
    test::runTask(other.auth->signInWithEmail(QStringLiteral("ana@example.com"), QStringLiteral("secret1")));
    EXPECT_EQ(test::runTask(other.store->read(task)).value(QStringLiteral("status")).toString(), QStringLiteral("todo"));
    test::runTask(other.store->update(task, {{QStringLiteral("status"), QStringLiteral("completed")}}));
    EXPECT_EQ(test::runTask(mine.store->read(task)).value(QStringLiteral("status")).toString(),
              QStringLiteral("completed"));

    test::RemoteDesktop borrowed(second.url());
    borrowed.api->setSessionToken(mine.api->sessionToken());
    EXPECT_TRUE(test::runTask(borrowed.store->exists(task)));

    // Signing out through one ends the session on both.
    test::runTask(mine.auth->signOut());
    EXPECT_THROW(test::runTask(borrowed.store->exists(task)), PlatformError);
}

// A server that loses its database answers "unavailable" and reconnects by
// itself once the database is back; a server killed and started again serves
// everything that was acknowledged.
TEST(TwoServers, KilledServerLosesNothingAcknowledged)
{
    VELMO_REQUIRE_POSTGRES();
    test::TestDatabase database;
    auto server = std::make_unique<test::ServerProcess>(database);
    test::RemoteDesktop desktop(server->url());
    const AuthUser me = test::runTask(desktop.auth->createAccount(QStringLiteral("bo@example.com"), QStringLiteral("secret1")));
    const CollectionPath notes = paths::comments(me.uid, QStringLiteral("d"), QStringLiteral("p"));
    QStringList ids;
    for (int i = 0; i < 20; ++i)
        ids.append(test::runTask(desktop.store->add(notes, {{QStringLiteral("n"), qint64(i)}})));

    server->kill();
    EXPECT_THROW(test::runTask(desktop.store->list(notes)), PlatformError);
    server = std::make_unique<test::ServerProcess>(database);
    test::RemoteDesktop again(server->url());
    again.api->setSessionToken(desktop.api->sessionToken());
    const DocumentList stored = test::runTask(again.store->query(notes, QStringLiteral("n"), SortOrder::Ascending));
    ASSERT_EQ(stored.size(), ids.size());
    for (int i = 0; i < stored.size(); ++i)
        EXPECT_EQ(stored.at(i).value(QStringLiteral("n")).toLongLong(), i);
}

} // namespace

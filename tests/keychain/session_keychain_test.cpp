// The team server's session kept in a real system keychain (a Secret Service in
// a D-Bus session of the test's own, see run-with-keyring.sh): it outlives the
// client that signed in, and signing out removes it.

#include "auth/remote_auth_client.h"
#include "auth/session_notices.h"
#include "auth/session_vault.h"
#include "net/api_client.h"
#include "server/server_harness.h"
#include "services/navigation.h"
#include "shell/navigator.h"
#include "support/desktop_services.h"
#include "store/remote_document_store.h"
#include "support/run_task.h"
#include "values/ids.h"
#include "values/paths.h"

#include <QSignalSpy>
#include <QStackedWidget>

#include <gtest/gtest.h>

namespace velmo::test {
namespace {

using namespace Qt::StringLiterals;

// A program start: a fresh connection and client over the keychain entry under key.
struct DesktopRun {
    // runTask() hands over the opened client, so a test can check right after construction whether
    // the kept session was restored.
    DesktopRun(const QUrl &server, const QString &key)
        : api(std::make_shared<ApiClient>(server)), vault(std::make_shared<SessionVault>(key)),
          auth(runTask(RemoteAuthClient::open(api, vault)))
    {
    }
    // Members are initialised in this order, and opening auth needs both api and vault.
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<SessionVault> vault;
    std::shared_ptr<RemoteAuthClient> auth;
};

class SessionKeychain : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A non-empty value is the reason printed with the skip. Skipping in SetUp() also skips
        // the test body.
        const QString missing = qEnvironmentVariable("VELMO_KEYRING_UNAVAILABLE");
        if (!missing.isEmpty())
            GTEST_SKIP() << "No keychain service: " << missing.toStdString();
        if (qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS").isEmpty())
            GTEST_SKIP() << "No D-Bus session: run this program through tests/keychain/run-with-keyring.sh";
        VELMO_REQUIRE_POSTGRES();
        database = std::make_unique<TestDatabase>();
        server = std::make_unique<ServerProcess>(*database);
        ASSERT_TRUE(server->isListening());
        seedAccount(*database, u"k1"_s, u"k1@example.com"_s);
    }

    // Reads through a new SessionVault on the same key, not through the one a client under test
    // holds.
    QString keptToken() { return runTask(SessionVault(key).load()); }
    QString liveSessions()
    {
        // Counts the sessions of all accounts, which is enough because the database belongs to
        // this test alone. The cast to text suits the comparison with "0".
        return database->value(u"SELECT count(*)::text FROM sessions WHERE revoked_at IS NULL"_s);
    }

    // The generated id gives each test its own entry, so a session left in the keychain, as the
    // last test does, is not found by another.
    const QString key = u"http://127.0.0.1 keychain test "_s + generateId();
    // Declared before server, so the server process object is destroyed before the database it was
    // started on.
    std::unique_ptr<TestDatabase> database;
    std::unique_ptr<ServerProcess> server;
};

TEST_F(SessionKeychain, TheSessionOutlivesTheClientAndSigningOutRemovesIt)
{
    {
        DesktopRun first(server->url(), key);
        EXPECT_FALSE(first.auth->currentUser());
        // Attached before signing in, or a signal sent during the sign-in would be missed.
        QSignalSpy notKept(first.auth.get(), &RemoteAuthClient::sessionNotKept);
        runTask(first.auth->signInWithEmail(u"k1@example.com"_s, kSeededPassword));
        EXPECT_TRUE(first.auth->keepsSessionAcrossRestarts());
        EXPECT_EQ(notKept.count(), 0);
        EXPECT_EQ(keptToken(), first.api->sessionToken());
    }

    // The next start finds the session and can use it.
    {
        DesktopRun second(server->url(), key);
        // Nobody signed in on this run, so the user can only come from the kept session. Fatal
        // because the next line dereferences it.
        ASSERT_TRUE(second.auth->currentUser());
        EXPECT_EQ(second.auth->currentUser()->uid, u"k1"_s);
        RemoteDocumentStore store(second.api);
        // Writing and reading back through the same connection shows that the server accepts the
        // restored token, not merely that it was loaded.
        runTask(store.replace(paths::user(u"k1"_s), {{u"uid"_s, u"k1"_s}, {u"name"_s, u"Kay"_s}}));
        EXPECT_EQ(runTask(store.read(paths::user(u"k1"_s))).value(u"name"_s), u"Kay"_s);

        runTask(second.auth->signOut());
        EXPECT_FALSE(second.auth->currentUser());
    }
    // Signing out has to work on both sides: the keychain entry is gone and the server has no
    // unrevoked session left.
    EXPECT_TRUE(keptToken().isEmpty());
    EXPECT_EQ(liveSessions(), u"0"_s);

    DesktopRun third(server->url(), key);
    EXPECT_FALSE(third.auth->currentUser());
    EXPECT_FALSE(third.api->hasSession());
}

TEST_F(SessionKeychain, AKeptSessionTheServerEndedIsDroppedAtTheNextStart)
{
    {
        DesktopRun first(server->url(), key);
        runTask(first.auth->signInWithEmail(u"k1@example.com"_s, kSeededPassword));
        // Without this check, the empty keychain expected at the end could just mean that nothing
        // was ever kept.
        ASSERT_FALSE(keptToken().isEmpty());
    }
    // Revoked elsewhere (or run out) while the program was closed.
    database->exec(u"UPDATE sessions SET revoked_at = now()"_s);

    DesktopRun second(server->url(), key);
    EXPECT_FALSE(second.auth->currentUser());
    // The client still opens, without a user, and reports the ended session as the reason.
    EXPECT_EQ(second.auth->restoreProblem(), RemoteAuthClient::kSessionEnded);
    EXPECT_TRUE(keptToken().isEmpty());
}

TEST_F(SessionKeychain, AnUnreachableServerKeepsTheSessionForTheNextStart)
{
    QString token;
    {
        DesktopRun first(server->url(), key);
        runTask(first.auth->signInWithEmail(u"k1@example.com"_s, kSeededPassword));
        // Copied out because the client is gone by the time the keychain is compared with it.
        token = first.api->sessionToken();
    }
    // Taken while the server still runs, so that the offline start uses the same address.
    const QUrl address = server->url();
    server->kill();
    {
        DesktopRun offline(address, key);
        EXPECT_FALSE(offline.auth->currentUser());

        // The sign-in screen says why.
        QStackedWidget screens;
        Navigator::instance().attach(&screens);
        Navigator::instance().registerRoute(routes::auth, [](const QVariantMap &) { return new QWidget; });
        SessionNotices notices(offline.auth, Navigator::instance());
        // Connected before the sign-in route opens, so the single notice expected below is one
        // shown after this point.
        QSignalSpy shown(&snackBars(), &SnackBarPresenter::shown);
        Navigator::instance().replaceAll(routes::auth);
        // The navigator is a singleton that outlives screens, so it is detached before the widget
        // goes out of scope.
        Navigator::instance().attach(nullptr);
        ASSERT_EQ(shown.count(), 1);
        EXPECT_FALSE(shown.first().at(0).toBool());
        // Only the beginning is compared, leaving the rest of the message free to vary.
        EXPECT_TRUE(shown.first().at(2).toString().startsWith(u"Cannot reach the server"_s))
            << shown.first().at(2).toString().toStdString();
        EXPECT_FALSE(notices.toldNotKept());
    }
    // Unlike a session the server has ended, one that could not be checked stays in the keychain
    // with the same token.
    EXPECT_EQ(keptToken(), token);
}

} // namespace
} // namespace velmo::test

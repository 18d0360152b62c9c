// What the person is told about their session: that a sign-in lasts only for
// this run (once, on the sign-in screen when the keychain was missing at the
// start, or when a sign-in could not be kept), and that the server ended it.

#include "auth/remote_auth_client.h"
#include "auth/session_notices.h"
#include "auth/session_vault.h"
#include "kit/snack_bar_view.h"
#include "net/api_client.h"
#include "services/navigation.h"
#include "shell/navigator.h"
#include "shell/overlay_host.h"
#include "support/auth_test_platform.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace velmo {
namespace {

class SessionNoticesTest : public ::testing::Test {
protected:
    SessionNoticesTest()
    {
        window.resize(1200, 900);
        OverlayHost::instance().attach(&window);
        window.show();
    }
    ~SessionNoticesTest() override { OverlayHost::instance().attach(nullptr); }

    SnackBarView *snackBar() const { return qobject_cast<SnackBarView *>(OverlayHost::instance().currentSnackBar()); }

    // A team server client started where no keychain can be reached; the server
    // is never asked (nothing was kept).
    static std::shared_ptr<RemoteAuthClient> clientWithoutKeychain()
    {
        const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/velmo-test-bus");
        auto api = std::make_shared<ApiClient>(QUrl(QStringLiteral("http://127.0.0.1:9")));
        auto vault = std::make_shared<SessionVault>(QStringLiteral("notice test"));
        std::shared_ptr<RemoteAuthClient> client = test::runTask(RemoteAuthClient::open(api, vault));
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
        return client;
    }

    test::EmbeddedPlatformFixture env;
    QWidget window;
};

TEST_F(SessionNoticesTest, AKeychainMissingAtTheStartIsToldOnceOnTheSignInScreen)
{
    const std::shared_ptr<RemoteAuthClient> client = clientWithoutKeychain();
    if (client->keepsSessionAcrossRestarts())
        GTEST_SKIP() << "a keychain answered without a session bus: nothing to tell";
    EXPECT_TRUE(client->restoreProblem().isEmpty());

    SessionNotices notices(client, Navigator::instance());
    EXPECT_EQ(snackBar(), nullptr) << "told before the sign-in screen showed";

    Navigator::instance().replaceAll(routes::auth);
    ASSERT_NE(snackBar(), nullptr);
    EXPECT_EQ(snackBar()->title(), SessionNotices::kNotKeptTitle);
    EXPECT_EQ(snackBar()->message(), SessionNotices::kNotKeptMessage);
    EXPECT_EQ(snackBar()->accessibleName(), SessionNotices::kNotKeptTitle);
    EXPECT_TRUE(notices.toldNotKept());

    // Once per run: neither the sign-in that follows nor the sign-in screen again tells it twice.
    SnackBarView *first = snackBar();
    Q_EMIT client->sessionNotKept();
    Navigator::instance().replaceAll(routes::departments);
    Navigator::instance().replaceAll(routes::auth);
    EXPECT_EQ(snackBar(), first);
}

TEST_F(SessionNoticesTest, ASignInThatCouldNotBeKeptIsToldWhereverThePersonIs)
{
    const std::shared_ptr<AuthClient> client = env.platform().auth;
    ASSERT_TRUE(client->keepsSessionAcrossRestarts());
    SessionNotices notices(client, Navigator::instance());

    Navigator::instance().replaceAll(routes::auth);
    EXPECT_EQ(snackBar(), nullptr) << "told while sign-ins are kept";

    Navigator::instance().replaceAll(routes::departments);
    Q_EMIT client->sessionNotKept();
    ASSERT_NE(snackBar(), nullptr);
    EXPECT_EQ(snackBar()->title(), SessionNotices::kNotKeptTitle);
    EXPECT_EQ(snackBar()->message(), SessionNotices::kNotKeptMessage);
}

TEST_F(SessionNoticesTest, ASessionTheServerEndedIsToldAsTheUsualError)
{
    const std::shared_ptr<AuthClient> client = env.platform().auth;
    SessionNotices notices(client, Navigator::instance());
    QSignalSpy shown(&test::snackBars(), &SnackBarPresenter::shown);

    Q_EMIT client->sessionEnded(RemoteAuthClient::kSessionEnded);
    ASSERT_EQ(shown.count(), 1);
    EXPECT_FALSE(shown.first().at(0).toBool());
    EXPECT_EQ(shown.first().at(2).toString(), RemoteAuthClient::kSessionEnded);
    ASSERT_NE(snackBar(), nullptr);
    EXPECT_EQ(snackBar()->message(), RemoteAuthClient::kSessionEnded);
}

} // namespace
} // namespace velmo

// The notice that a sign-in lasts only for this run: shown once, on the sign-in
// screen when the keychain was missing at the start, or when a sign-in could
// not be kept.

#include "auth/remote_auth_client.h"
#include "auth/session_not_kept_notice.h"
#include "auth/session_vault.h"
#include "kit/snack_bar_view.h"
#include "net/api_client.h"
#include "services/navigation.h"
#include "shell/navigator.h"
#include "shell/overlay_host.h"
#include "support/auth_test_platform.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {

class SessionNotKeptNoticeTest : public ::testing::Test {
protected:
    SessionNotKeptNoticeTest()
    {
        window.resize(1200, 900);
        OverlayHost::instance().attach(&window);
        window.show();
    }
    ~SessionNotKeptNoticeTest() override { OverlayHost::instance().attach(nullptr); }

    SnackBarView *snackBar() const { return qobject_cast<SnackBarView *>(OverlayHost::instance().currentSnackBar()); }

    test::EmbeddedPlatformFixture env;
    QWidget window;
};

TEST_F(SessionNotKeptNoticeTest, AKeychainMissingAtTheStartIsToldOnceOnTheSignInScreen)
{
    // No session bus to find a keychain on; the server is never asked (nothing was kept).
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/velmo-test-bus");
    auto api = std::make_shared<ApiClient>(QUrl(QStringLiteral("http://127.0.0.1:9")));
    auto vault = std::make_shared<SessionVault>(QStringLiteral("notice test"));
    std::shared_ptr<RemoteAuthClient> client = test::runTask(RemoteAuthClient::open(api, vault));
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
    if (client->keepsSessionAcrossRestarts())
        GTEST_SKIP() << "a keychain answered without a session bus: nothing to tell";

    SessionNotKeptNotice notice(client, Navigator::instance());
    EXPECT_EQ(snackBar(), nullptr) << "told before the sign-in screen showed";

    Navigator::instance().replaceAll(routes::auth);
    ASSERT_NE(snackBar(), nullptr);
    EXPECT_EQ(snackBar()->title(), SessionNotKeptNotice::kTitle);
    EXPECT_EQ(snackBar()->message(), SessionNotKeptNotice::kMessage);
    EXPECT_EQ(snackBar()->accessibleName(), SessionNotKeptNotice::kTitle);
    EXPECT_TRUE(notice.told());

    // Once per run: neither the sign-in that follows nor the sign-in screen again tells it twice.
    SnackBarView *first = snackBar();
    Q_EMIT client->sessionNotKept();
    Navigator::instance().replaceAll(routes::departments);
    Navigator::instance().replaceAll(routes::auth);
    EXPECT_EQ(snackBar(), first);
}

TEST_F(SessionNotKeptNoticeTest, ASignInThatCouldNotBeKeptIsToldWhereverThePersonIs)
{
    const std::shared_ptr<AuthClient> client = env.platform().auth;
    ASSERT_TRUE(client->keepsSessionAcrossRestarts());
    SessionNotKeptNotice notice(client, Navigator::instance());

    Navigator::instance().replaceAll(routes::auth);
    EXPECT_EQ(snackBar(), nullptr) << "told while sign-ins are kept";

    Navigator::instance().replaceAll(routes::departments);
    Q_EMIT client->sessionNotKept();
    ASSERT_NE(snackBar(), nullptr);
    EXPECT_EQ(snackBar()->title(), SessionNotKeptNotice::kTitle);
    EXPECT_EQ(snackBar()->message(), SessionNotKeptNotice::kMessage);
}

} // namespace
} // namespace velmo

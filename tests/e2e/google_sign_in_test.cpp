// Google sign-in from the sign-in controller to the user document, against an
// identity provider on loopback, the embedded accounts and SQLite documents.

#include "controllers/auth_controller.h"
#include "services/snack_bars.h"
#include "shell/snack_bar_presenter.h"
#include "support/auth_test_platform.h"
#include "support/desktop_services.h"
#include "support/fake_identity_provider.h"

#include <QSignalSpy>
#include <QHostAddress>
#include <QTcpSocket>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace velmo {
namespace {

const std::string kClientId = "1234567890-velmodesktop0000000000000000000000.apps.googleusercontent.com";
const std::string kClientSecret = "GOCSPX-velmo-test-secret-0000000000";

DeploymentSettings settingsFor(const test::FakeIdentityProvider &idp)
{
    DeploymentSettings s;
    s.googleClientId = QString::fromStdString(kClientId);
    s.googleClientSecret = QString::fromStdString(kClientSecret);
    s.googleAuthorizationUrl = idp.authorizationUrl();
    s.googleTokenUrl = idp.tokenUrl();
    s.googleUserInfoUrl = idp.userInfoUrl();
    return s;
}

// Joins the provider, the browser, the embedded platform and a sign-in controller, so a test only
// calls signInWithGoogle() and then looks at the stored document, the snack bars and the
// provider's counters.
class GoogleSignInTest : public ::testing::Test {
protected:
    GoogleSignInTest()
        : idp(kClientId, kClientSecret)
        , env(settingsFor(idp))
    {
        auth = std::make_shared<AuthController>();
        // Registered with the locator so that code looking the controller up there gets the
        // instance the tests drive.
        ServiceLocator::instance().put<AuthController>(auth, true);
        // The default launcher completes the consent; tests about a browser that fails or never
        // returns replace it before signing in.
        auth->browserLauncher = [this](const QUrl &address) { return browser.open(address); };
        auth->googleConsentTimeout = 20s;
    }

    // Runs the login task to its end and then joins the browser, so the assertions that follow do
    // not compete with a visit still in progress.
    void signInWithGoogle()
    {
        test::runTask(auth->googleLogin());
        browser.join();
    }
    // Finds the document by the uid of the current user. With nobody signed in it returns a
    // default Document instead of dereferencing the empty state, so it is of use only between
    // sign-in and sign-out.
    Document userDocument()
    {
        const AuthState user = env.platform().auth->currentUser();
        if (!user)
            return {};
        return test::runTask(env.platform().store->read(paths::user(user->uid)));
    }

    // Declaration order matters: env is built from idp's addresses, so idp has to come first.
    // Destruction runs the other way, and the provider goes last.
    test::FakeIdentityProvider idp;
    test::FakeBrowser browser;
    test::EmbeddedPlatformFixture env;
    std::shared_ptr<AuthController> auth;
};

TEST_F(GoogleSignInTest, FirstSignInWritesAllSixKeysAndOpensTheDepartments)
{
    // This test follows the routes, so it begins by letting the controller bring up the sign-in
    // screen; the other tests skip this step.
    auth->onReady();
    ASSERT_TRUE(test::waitUntil([&] { return env.route() == routes::auth; }, 5000));
    // Attached just before the sign-in, so the count of one below leaves out anything shown while
    // starting up.
    QSignalSpy shown(&test::snackBars(), &SnackBarPresenter::shown);

    signInWithGoogle();

    ASSERT_TRUE(env.platform().auth->currentUser().has_value()) << idp.lastRefusal();
    const AuthUser user = *env.platform().auth->currentUser();
    const Document doc = userDocument();
    ASSERT_TRUE(doc.exists);
    // Name, photo and email are those of the provider's default account, as no setAccount() is
    // called here. The whole map is compared, so a missing or an extra key fails, and the two
    // lastOpened keys must be present as empty strings.
    const QVariantMap expected{{QStringLiteral("name"), QStringLiteral("Ada Lovelace")},
                               {QStringLiteral("profilePhoto"), QStringLiteral("https://pictures.example.com/ada.png")},
                               {QStringLiteral("email"), QStringLiteral("ada@example.com")},
                               {QStringLiteral("uid"), user.uid},
                               {QStringLiteral("lastOpenedProjectId"), QStringLiteral("")},
                               {QStringLiteral("lastOpenedDocumentId"), QStringLiteral("")}};
    EXPECT_EQ(doc.data, expected);
    EXPECT_EQ(idp.userInfoRequests(), 1);
    ASSERT_EQ(shown.count(), 1);
    EXPECT_EQ(test::snackBars().last().message, QStringLiteral("Successfully logged in"));
    EXPECT_TRUE(test::snackBars().last().success);
    // Polled, because the route may change a little after the login task has ended.
    ASSERT_TRUE(test::waitUntil([&] { return env.route() == routes::departments; }, 1500));
}

TEST_F(GoogleSignInTest, ReturningUserKeepsNamePhotoAndLastProject)
{
    signInWithGoogle();
    ASSERT_TRUE(userDocument().exists) << idp.lastRefusal();
    const QString uid = env.platform().auth->currentUser()->uid;
    // Stands for changes made after the first sign-in. Email and uid are left out, since the test
    // adds the values it expects for them later.
    const QVariantMap edits{{QStringLiteral("name"), QStringLiteral("Countess")},
                            {QStringLiteral("profilePhoto"), QStringLiteral("file:///photos/me.png")},
                            {QStringLiteral("lastOpenedProjectId"), QStringLiteral("project-7")},
                            {QStringLiteral("lastOpenedDocumentId"), QStringLiteral("department-3")}};
    test::runTask(env.platform().store->update(paths::user(uid), edits));
    test::runTask(auth->signOut());
    ASSERT_FALSE(env.platform().auth->currentUser().has_value());

    // The subject has to be the default account's, because the test expects the same uid again.
    // Email, name and picture all differ, which shows which of them the second sign-in takes over.
    idp.setAccount({.subject = "google-subject-1",
                    .email = "ada.lovelace@example.com",
                    .name = std::string("Ada L."),
                    .picture = std::string("https://pictures.example.com/new.png")});
    signInWithGoogle();

    ASSERT_TRUE(env.platform().auth->currentUser().has_value()) << idp.lastRefusal();
    EXPECT_EQ(env.platform().auth->currentUser()->uid, uid) << "one account per provider subject";
    QVariantMap expected = edits;
    expected.insert(QStringLiteral("email"), QStringLiteral("ada.lovelace@example.com"));
    expected.insert(QStringLiteral("uid"), uid);
    EXPECT_EQ(userDocument().data, expected);
}

TEST_F(GoogleSignInTest, AccountWithoutNameOrPictureStoresNulls)
{
    idp.setAccount({.subject = "google-subject-2", .email = "anon@example.com", .name = std::nullopt,
                    .picture = std::nullopt});
    signInWithGoogle();

    const Document doc = userDocument();
    ASSERT_TRUE(doc.exists) << idp.lastRefusal();
    // Presence is checked separately because value() returns an invalid QVariant for a missing
    // key, and isNull() is true for that too. Without these two lines an absent key would pass for
    // a stored null.
    ASSERT_TRUE(doc.data.contains(QStringLiteral("name")));
    ASSERT_TRUE(doc.data.contains(QStringLiteral("profilePhoto")));
    EXPECT_TRUE(doc.data.value(QStringLiteral("name")).isNull());
    EXPECT_TRUE(doc.data.value(QStringLiteral("profilePhoto")).isNull());
    EXPECT_EQ(doc.data.size(), 6);
}

enum class Refusal { StateMismatch, WrongVerifier, BrowserWontOpen };

// Being in an unnamed namespace, it does not clash with the type of the same name in the OAuth
// flow test.
struct RefusalCase {
    const char *name;
    Refusal refusal;
};

// Uses WithParamInterface instead of TestWithParam because the fixture already derives from
// ::testing::Test, and a second Test base would be ambiguous.
class GoogleSignInRefused : public GoogleSignInTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(GoogleSignInRefused, SignsNobodyInAndSaysNothing)
{
    const Refusal refusal = GetParam().refusal;
    idp.setFaults({.tamperState = refusal == Refusal::StateMismatch,
                   .forgetChallenge = refusal == Refusal::WrongVerifier});
    // Replaces the fixture's launcher, so the consent address is never visited and the provider
    // should see no authorization request.
    if (refusal == Refusal::BrowserWontOpen)
        auth->browserLauncher = [](const QUrl &) { return false; };
    QSignalSpy shown(&test::snackBars(), &SnackBarPresenter::shown);

    signInWithGoogle();

    EXPECT_FALSE(env.platform().auth->currentUser().has_value());
    EXPECT_EQ(idp.tokensIssued(), 0);
    EXPECT_EQ(idp.userInfoRequests(), 0);
    EXPECT_EQ(shown.count(), 0);
    // Expected to be true although nobody is signed in here, so signedIn() is no substitute for
    // asking currentUser().
    EXPECT_TRUE(auth->signedIn());
    // Lists the whole collection, since without a user there is no uid to look a document up by.
    const DocumentList users = test::runTask(env.platform().store->list(paths::users()));
    EXPECT_TRUE(users.isEmpty());
    if (refusal == Refusal::StateMismatch) {
        EXPECT_EQ(idp.tokenRequests(), 0) << "the code was exchanged despite the forged state";
    }
    if (refusal == Refusal::BrowserWontOpen) {
        EXPECT_EQ(idp.authorizationRequests(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, GoogleSignInRefused,
                         ::testing::Values(RefusalCase{"StateMismatch", Refusal::StateMismatch},
                                           RefusalCase{"WrongVerifier", Refusal::WrongVerifier},
                                           RefusalCase{"BrowserWontOpen", Refusal::BrowserWontOpen}),
                         [](const auto &info) { return std::string(info.param.name); });

// A consent the user never finishes: the browser opens and nobody comes back.
TEST_F(GoogleSignInTest, UnfinishedConsentEndsWithLoginFailedAndClosesTheListener)
{
    QUrl consent;
    // Reports success without visiting the address, so no redirect can arrive. The address is kept
    // because it holds the listener's port.
    auth->browserLauncher = [&](const QUrl &address) {
        consent = address;
        return true;
    };
    auth->googleConsentTimeout = 50ms;
    QSignalSpy shown(&test::snackBars(), &SnackBarPresenter::shown);

    // Not passed to runTask(): shown.wait() spins the event loop in which the login goes on, for
    // at most 10 s, until a snack bar appears.
    auth->googleLogin();
    ASSERT_TRUE(shown.wait(10000));

    EXPECT_EQ(test::snackBars().last().message, QStringLiteral("Login Failed"));
    EXPECT_FALSE(env.platform().auth->currentUser().has_value());
    EXPECT_EQ(idp.tokensIssued(), 0);

    // The loopback listener the browser would have come back to is closed.
    const QUrl redirect(QUrlQuery(consent).queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
    ASSERT_GT(redirect.port(), 0);
    QTcpSocket late;
    // Connected before connectToHost(), so that an early error is not missed.
    QSignalSpy refused(&late, &QTcpSocket::errorOccurred);
    late.connectToHost(QHostAddress::LocalHost, quint16(redirect.port()));
    ASSERT_TRUE(refused.wait(10000));
    // A refused connection, unlike a timeout, shows that nothing is listening on the port.
    EXPECT_EQ(late.error(), QAbstractSocket::ConnectionRefusedError);

    // The sign-in screen still works: the next Google sign-in goes through.
    auth->browserLauncher = [this](const QUrl &address) { return browser.open(address); };
    // The 50 ms limit set above would otherwise still apply and could cut the real sign-in short.
    auth->googleConsentTimeout = 20s;
    signInWithGoogle();
    EXPECT_TRUE(env.platform().auth->currentUser().has_value());
    EXPECT_EQ(test::snackBars().last().message, QStringLiteral("Successfully logged in"));
}

} // namespace
} // namespace velmo

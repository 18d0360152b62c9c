// Sign-in, sign-up, the first-screen redirect and sign-out against the embedded
// accounts and documents.

#include "controllers/auth_controller.h"
#include "controllers/department_controller.h"
#include "controllers/profile_controller.h"
#include "controllers/project_controller.h"
#include "services/snack_bars.h"
#include "services/theme_service.h"
#include "shell/snack_bar_presenter.h"
#include "startup/app_theme.h"
#include "startup/desktop_services.h"
#include "state/service_locator.h"
#include "support/auth_test_platform.h"
#include "support/desktop_services.h"

#include <QElapsedTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace velmo {
namespace {

// The table of message cases repeats this address and password as literals. They must stay equal,
// or the cases for a good login and for an address in use lose their account.
const QString kEmail = QStringLiteral("grace@example.com");
const QString kPassword = QStringLiteral("correct horse");

class AuthControllerTest : public ::testing::Test {
protected:
    // Registers the controller before onReady(), so that whatever looks it up during the start
    // finds this instance. onReady() also begins the wait for the first redirect.
    std::shared_ptr<AuthController> startController()
    {
        auto controller = std::make_shared<AuthController>();
        ServiceLocator::instance().put<AuthController>(controller, true);
        controller->onReady();
        return controller;
    }
    // Creating an account signs it in as well, so the sign-out is needed to leave an account that
    // exists with nobody signed in.
    void createAccountSignedOut()
    {
        test::runTask(env.platform().auth->createAccount(kEmail, kPassword));
        test::runTask(env.platform().auth->signOut());
    }
    SnackBarPresenter::Shown lastSnack() const { return test::snackBars().last(); }

    // GoogleTest builds a new fixture object for each test, so accounts, documents and the route
    // start afresh every time.
    test::EmbeddedPlatformFixture env;
};

TEST_F(AuthControllerTest, StartSignedOutShowsTheSignInScreenAfterTwoSeconds)
{
    QElapsedTimer clock;
    clock.start();
    auto auth = startController();

    // Expected to run out: after 1800 ms there must still be no route, which leaves 200 ms of
    // margin before the two-second mark.
    EXPECT_FALSE(test::waitUntil([&] { return !env.route().isEmpty(); }, 1800))
        << "redirected before the splash time was over";
    ASSERT_TRUE(test::waitUntil([&] { return env.route() == routes::auth; }, 3000));
    // The clock started before the controller did, so a correct delay cannot measure as less than
    // 2000 ms.
    EXPECT_GE(clock.elapsed(), 2000);
    EXPECT_FALSE(auth->signedIn());
    EXPECT_EQ(Navigator::instance().depth(), 1);
}

TEST_F(AuthControllerTest, StartSignedInOpensTheDepartmentsScreenAfterTwoSeconds)
{
    // The new account stays signed in, so the controller already finds a user when it starts.
    test::runTask(env.platform().auth->createAccount(kEmail, kPassword));
    QElapsedTimer clock;
    clock.start();
    auto auth = startController();

    ASSERT_TRUE(test::waitUntil([&] { return env.route() == routes::departments; }, 5000));
    EXPECT_GE(clock.elapsed(), 2000);
    EXPECT_TRUE(auth->signedIn());
    ASSERT_TRUE(auth->user()().has_value());
    EXPECT_EQ(auth->user()()->email, kEmail);
}

TEST_F(AuthControllerTest, FailedThenSuccessfulLoginRedirectsAtOnce)
{
    createAccountSignedOut();
    auto auth = startController();
    // The first redirect has to be over before the delay is raised to an hour, or it would be the
    // one that never comes.
    ASSERT_TRUE(test::waitUntil([&] { return env.route() == routes::auth; }, 5000));

    // From here on a redirect that waited for the splash would never come.
    auth->startRedirectDelay = std::chrono::hours(1);
    // Attached after the start has settled, so it counts only the changes made by the logins that
    // follow.
    QSignalSpy userChanged(auth->user().notifier(), &Notifier::changed);
    test::runTask(auth->login(kEmail, QStringLiteral("wrong password")));
    EXPECT_EQ(lastSnack().message, QStringLiteral("Login Failed"));
    EXPECT_TRUE(auth->signedIn());
    // Delivers notifications still waiting in the queue; otherwise a count of 0 could just mean
    // that none had arrived yet.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(userChanged.count(), 0) << "a failed login changed the sign-in state";
    EXPECT_EQ(env.route(), routes::auth);

    test::runTask(auth->login(kEmail, kPassword));
    ASSERT_TRUE(test::waitUntil([&] { return env.route() == routes::departments; }, 5000))
        << "the second redirect waited for the splash delay";
    EXPECT_EQ(Navigator::instance().depth(), 2) << "the departments screen opens on top";
}

// ----- the operations' messages -----

enum class Op { Login, Register };

// One row of the table. The name becomes the end of the test's name, so it must be unique and made
// of letters, digits or underscores.
struct MessageCase {
    const char *name;
    Op op;
    const char *email;
    const char *password;
    bool success;
    const char *message;
};

class AuthControllerMessages : public AuthControllerTest, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(AuthControllerMessages, ReportsTheOutcome)
{
    const MessageCase c = GetParam();
    // The account exists in all cases, which gives the wrong password and the address in use
    // something to meet. It is signed out, so a current user at the end can only come from the
    // operation itself.
    createAccountSignedOut();
    // Without onReady: no redirect runs while the operation is judged.
    auto auth = std::make_shared<AuthController>();
    ServiceLocator::instance().put<AuthController>(auth, true);
    QSignalSpy shown(&test::snackBars(), &SnackBarPresenter::shown);

    const QString email = QString::fromUtf8(c.email);
    const QString password = QString::fromUtf8(c.password);
    if (c.op == Op::Login)
        test::runTask(auth->login(email, password));
    else
        test::runTask(auth->registerUser(email, QStringLiteral("  New Person "), password));

    // Exactly one message for each operation: a second one, for instance an error after a success,
    // fails here even if the last text is right.
    ASSERT_EQ(shown.count(), 1);
    EXPECT_EQ(lastSnack().success, c.success);
    EXPECT_EQ(lastSnack().title, c.success ? QStringLiteral("Success") : QStringLiteral("Error"));
    EXPECT_EQ(lastSnack().message, QString::fromUtf8(c.message));
    EXPECT_TRUE(auth->signedIn()) << "a started sign-in keeps signedIn, whatever its outcome";
    // A successful registration signs the new user in, as a login does; a failure leaves nobody
    // signed in, although signedIn() is true in both cases.
    EXPECT_EQ(env.platform().auth->currentUser().has_value(), c.success);
}

// The texts are compared exactly, and the two successes differ in one letter: "logged In" after a
// login, "logged in" after a registration.
INSTANTIATE_TEST_SUITE_P(
    Cases, AuthControllerMessages,
    ::testing::Values(
        MessageCase{"LoginSucceeds", Op::Login, "grace@example.com", "correct horse", true, "Successfully logged In"},
        MessageCase{"LoginWrongPassword", Op::Login, "grace@example.com", "wrong", false, "Login Failed"},
        MessageCase{"LoginUnknownEmail", Op::Login, "nobody@example.com", "correct horse", false, "Login Failed"},
        MessageCase{"LoginEmptyFields", Op::Login, "", "", false, "Login Failed"},
        MessageCase{"RegisterSucceeds", Op::Register, "new@example.com", "secret1", true, "Successfully logged in"},
        MessageCase{"RegisterEmailInUse", Op::Register, "grace@example.com", "secret1", false,
                    "Account Creation Failed"},
        MessageCase{"RegisterEmptyPassword", Op::Register, "new@example.com", "", false, "Account Creation Failed"},
        MessageCase{"RegisterWeakPassword", Op::Register, "new@example.com", "abc", false,
                    "Account Creation Failed"},
        MessageCase{"RegisterInvalidEmail", Op::Register, "not-an-address", "secret1", false,
                    "Account Creation Failed"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(AuthControllerTest, RegisterWritesTheUserDocumentWithTheNameAsTyped)
{
    auto auth = startController();
    ASSERT_TRUE(test::waitUntil([&] { return env.route() == routes::auth; }, 5000));
    test::runTask(auth->registerUser(QStringLiteral("new@example.com"), QStringLiteral("  New Person "),
                                     QStringLiteral("secret1")));
    const AuthState account = env.platform().auth->currentUser();
    ASSERT_TRUE(account.has_value());

    const Document doc = test::runTask(env.platform().store->read(paths::user(account->uid)));
    ASSERT_TRUE(doc.exists);
    // The whole map is compared, so an extra or missing key fails too. The name keeps its two
    // leading spaces and the trailing one, and the fields without a value yet are stored as empty
    // strings instead of being left out.
    const QVariantMap expected{{QStringLiteral("name"), QStringLiteral("  New Person ")},
                               {QStringLiteral("profilePhoto"), QStringLiteral("")},
                               {QStringLiteral("email"), QStringLiteral("new@example.com")},
                               {QStringLiteral("uid"), account->uid},
                               {QStringLiteral("lastOpenedProjectId"), QStringLiteral("")},
                               {QStringLiteral("lastOpenedDocumentId"), QStringLiteral("")}};
    EXPECT_EQ(doc.data, expected);
    // The limit of 1500 ms is below the two-second delay of the start, so a redirect that waited
    // for it would come too late.
    ASSERT_TRUE(test::waitUntil([&] { return env.route() == routes::departments; }, 1500));
}

TEST_F(AuthControllerTest, SignOutResetsThePerUserControllersAndKeepsDarkMode)
{
    test::runTask(env.platform().auth->createAccount(kEmail, kPassword));
    auto auth = startController();
    ASSERT_TRUE(test::waitUntil([&] { return env.route() == routes::departments; }, 5000));
    auto theme = std::make_shared<AppTheme>(env.platform().preferences);
    registerDesktopServices(theme);
    theme->setDarkMode(true);

    auto &locator = ServiceLocator::instance();
    auto profile = locator.findOrCreate<ProfileController>();
    auto departments = locator.findOrCreate<DepartmentController>();
    auto projects = locator.findOrCreate<ProjectController>();
    // Each per-user controller gets a value of its own, so that one surviving the sign-out would
    // show it in the last three checks.
    profile->pointAtUser(QStringLiteral("someone"));
    departments->searchDepartments(QStringLiteral("marketing"));
    projects->pointAt(QString(), QStringLiteral("p1"), QString());

    // A redirect that waited for the splash would never come.
    auth->startRedirectDelay = std::chrono::hours(1);
    test::runTask(auth->signOut());

    EXPECT_FALSE(locator.isRegistered<ProfileController>());
    EXPECT_FALSE(locator.isRegistered<DepartmentController>());
    EXPECT_FALSE(locator.isRegistered<ProjectController>());
    // The controller that carries out the sign-out must outlive it as the same object, and so must
    // the platform services it works with.
    EXPECT_EQ(locator.find<AuthController>(), auth);
    EXPECT_TRUE(locator.isRegistered<Platform>());
    ASSERT_TRUE(test::waitUntil([&] { return env.route() == routes::auth; }, 5000));
    // The departments screen must not remain under the sign-in screen, where going back would
    // reach it.
    EXPECT_EQ(Navigator::instance().depth(), 1);
    // The theme belongs to the desktop and not to the user, so both the registered object and its
    // dark setting stay.
    EXPECT_EQ(locator.find<ThemeService>(), theme);
    EXPECT_TRUE(theme->darkMode()());

    // The next sign-in starts from fresh controllers.
    EXPECT_EQ(locator.findOrCreate<ProfileController>()->profileUid()(), QString());
    EXPECT_EQ(locator.findOrCreate<DepartmentController>()->departmentSearchText()(), QString());
    EXPECT_EQ(locator.findOrCreate<ProjectController>()->projectId()(), QString());
}

} // namespace
} // namespace velmo

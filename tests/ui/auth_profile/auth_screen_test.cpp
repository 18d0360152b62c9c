// The sign-in screen: its boxes, the eye, the side panel, the sign-up checks,
// and the start-up's first redirect onto it.

#include "auth/auth_pop_up_text_field.h"
#include "auth/auth_screen.h"
#include "auth/login_box.h"
#include "auth/reset_box.h"
#include "auth/signup_box.h"
#include "constants/colors.h"
#include "constants/icons.h"
#include "controllers/auth_controller.h"
#include "kit/icon_button.h"
#include "kit/snack_bar_view.h"
#include "services/snack_bars.h"
#include "shell/main_window.h"
#include "shell/overlay_host.h"
#include "shell/snack_bar_presenter.h"
#include "startup/my_app.h"
#include "startup/startup.h"
#include "support/auth_test_platform.h"
#include "support/desktop_services.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velmo {
namespace {

// Drives the sign-in screen as a user would, by filling fields and clicking buttons, then checks
// the screen, the AuthController and the platform's accounts and documents. The fixture puts one
// controller into the ServiceLocator, builds the screen in a window and attaches that window to
// the OverlayHost, where the orange warnings are looked up. Outcomes of login and sign-up arrive
// later and are awaited through the presenter's shown signal. The last test builds the whole root
// instead and follows it from the splash to this screen.
const QString kEmail = QStringLiteral("grace@example.com");
const QString kPassword = QStringLiteral("correct horse");

class AuthScreenTest : public ::testing::Test {
protected:
    AuthScreenTest()
    {
        // The controller is registered before the screen is built, so the screen and the tests
        // work on the same object: a click on the eye shows up in auth.
        auth = std::make_shared<AuthController>();
        ServiceLocator::instance().put<AuthController>(auth, true);
        window.resize(1200, 1000);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        screen = new AuthScreen(&window);
        layout->addWidget(screen);
        OverlayHost::instance().attach(&window);
        window.show();
        // Lets the show and layout events run, so that the tests start with a laid-out screen.
        QCoreApplication::processEvents();
    }
    // The body runs before the members are destroyed, so the host has let go of the window by the
    // time it dies.
    ~AuthScreenTest() override { OverlayHost::instance().attach(nullptr); }

    // These helpers ask the screen afresh on each call. A null result means that another box is on
    // show, which is how the tests tell the boxes apart.
    LoginBox *loginBox() const { return qobject_cast<LoginBox *>(screen->currentBox()); }
    SignupBox *signupBox() const { return qobject_cast<SignupBox *>(screen->currentBox()); }
    ResetBox *resetBox() const { return qobject_cast<ResetBox *>(screen->currentBox()); }
    SnackBarView *snackBar() const { return qobject_cast<SnackBarView *>(OverlayHost::instance().currentSnackBar()); }

    // Declared first and so destroyed last: the window and the fixture's hold on the controller go
    // while the platform still exists.
    test::EmbeddedPlatformFixture env;
    std::shared_ptr<AuthController> auth;
    QWidget window;
    // Owned by the window as its Qt parent; never delete it here.
    AuthScreen *screen = nullptr;
};

class AuthScreenWidth : public AuthScreenTest, public ::testing::WithParamInterface<std::pair<int, bool>> {};

TEST_P(AuthScreenWidth, ShowsTheSidePanelFrom1500)
{
    const auto [width, panel] = GetParam();
    window.resize(width, 1000);
    // The new size has to pass through the layout before the panel and the box are measured.
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->isSidePanelShown(), panel);
    // The box keeps its size: 450 wide, 80 % of the window's height.
    EXPECT_EQ(screen->currentBox()->size(), QSize(450, 800));
}

// 1499 and 1500 sit on either side of the switch, so moving the limit by one pixel fails a row.
INSTANTIATE_TEST_SUITE_P(Widths, AuthScreenWidth,
                         ::testing::Values(std::pair{1200, false}, std::pair{1499, false}, std::pair{1500, true},
                                           std::pair{1920, true}));

TEST_F(AuthScreenTest, SwitchesBetweenTheBoxesAndStartsThemEmpty)
{
    ASSERT_NE(loginBox(), nullptr);
    loginBox()->emailField()->setText(kEmail);
    loginBox()->passwordField()->setText(kPassword);

    loginBox()->signupButton()->click();
    ASSERT_NE(signupBox(), nullptr);
    // The two flags together name the box: signup alone is true here, and both are false for the
    // reset box further down.
    EXPECT_FALSE(screen->showLogin());
    EXPECT_TRUE(screen->showSignup());
    EXPECT_TRUE(signupBox()->passwordField()->isObscured());
    EXPECT_TRUE(signupBox()->confirmationField()->isObscured());
    signupBox()->loginButton()->click();
    // The helper is called again after the switch instead of keeping the earlier pointer, since
    // the box on show has changed twice since then.
    ASSERT_NE(loginBox(), nullptr);
    EXPECT_EQ(loginBox()->emailField()->text(), QString());
    EXPECT_EQ(loginBox()->passwordField()->text(), QString());

    loginBox()->forgotButton()->click();
    ASSERT_NE(resetBox(), nullptr);
    EXPECT_FALSE(screen->showLogin());
    EXPECT_FALSE(screen->showSignup());
    resetBox()->backButton()->click();
    ASSERT_NE(loginBox(), nullptr);
}

TEST_F(AuthScreenTest, EyeShowsAndHidesThePasswordKeepingWhatWasTyped)
{
    // One pointer serves for the whole test, so the toggle must change this box in place.
    // Replacing the box would lose the typed texts as well.
    LoginBox *box = loginBox();
    box->emailField()->setText(kEmail);
    box->passwordField()->setText(kPassword);
    EXPECT_TRUE(box->passwordField()->isObscured());
    EXPECT_EQ(box->eyeButton()->accessibleName(), QStringLiteral("Show password"));

    box->eyeButton()->click();
    // The controller holds the state as a number: 2 goes with a readable password, 1 with an
    // obscured one.
    EXPECT_EQ(auth->passwordVisibility()(), 2);
    EXPECT_FALSE(box->passwordField()->isObscured());
    EXPECT_EQ(box->eyeButton()->accessibleName(), QStringLiteral("Hide password"));
    EXPECT_EQ(box->emailField()->text(), kEmail);
    EXPECT_EQ(box->passwordField()->text(), kPassword);

    box->eyeButton()->click();
    EXPECT_EQ(auth->passwordVisibility()(), 1);
    EXPECT_TRUE(box->passwordField()->isObscured());
}

TEST_F(AuthScreenTest, FieldsAreNamedByTheirHints)
{
    LoginBox *box = loginBox();
    EXPECT_EQ(box->emailField()->lineEdit()->accessibleName(), QStringLiteral("Email"));
    EXPECT_EQ(box->passwordField()->lineEdit()->accessibleName(), QStringLiteral("Password"));
    EXPECT_EQ(box->googleButton()->findChild<QAbstractButton *>()->accessibleName(),
              QStringLiteral("Sign in with Google"));
}

TEST_F(AuthScreenTest, LoginSendsTrimmedTextsAndReportsTheOutcome)
{
    // The account must exist and be signed out again, so that a current user at the end can only
    // come from the login below.
    test::runTask(env.platform().auth->createAccount(kEmail, kPassword));
    test::runTask(env.platform().auth->signOut());
    QSignalSpy shown(&test::snackBars(), &SnackBarPresenter::shown);

    // The fields are still empty, so this first attempt has to fail.
    loginBox()->loginButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return shown.count() == 1; }));
    EXPECT_EQ(test::snackBars().last().message, QStringLiteral("Login Failed"));

    loginBox()->emailField()->setText(QStringLiteral("  ") + kEmail + QStringLiteral(" "));
    loginBox()->passwordField()->setText(kPassword + QStringLiteral("  "));
    loginBox()->loginButton()->click();
    // The spy keeps counting from the failed attempt, so the second outcome is number 2.
    ASSERT_TRUE(test::waitUntil([&] { return shown.count() == 2; }));
    EXPECT_EQ(test::snackBars().last().message, QStringLiteral("Successfully logged In"));
    EXPECT_TRUE(env.platform().auth->currentUser().has_value());
}

struct SignupCase {
    const char *name;
    const char *fullName;
    const char *email;
    const char *password;
    const char *confirmation;
    const char *warning; // the orange snack bar, or "" when the account is created
};

class AuthScreenSignup : public AuthScreenTest, public ::testing::WithParamInterface<SignupCase> {};

TEST_P(AuthScreenSignup, ChecksBeforeCreatingTheAccount)
{
    const SignupCase c = GetParam();
    // Login false and signup true is the pair that selects the sign-up box, without a click on the
    // login box.
    screen->setBox(false, true);
    SignupBox *box = signupBox();
    box->nameField()->setText(QString::fromUtf8(c.fullName));
    box->emailField()->setText(QString::fromUtf8(c.email));
    box->passwordField()->setText(QString::fromUtf8(c.password));
    box->confirmationField()->setText(QString::fromUtf8(c.confirmation));
    QSignalSpy shown(&test::snackBars(), &SnackBarPresenter::shown);

    box->signupButton()->click();

    const QString warning = QString::fromUtf8(c.warning);
    if (!warning.isEmpty()) {
        // The warning is looked up with no wait, so the check has to put it up before the click
        // returns.
        ASSERT_NE(snackBar(), nullptr);
        EXPECT_EQ(snackBar()->title(), QStringLiteral("Error"));
        EXPECT_EQ(snackBar()->message(), warning);
        EXPECT_EQ(snackBar()->background(), colors::orange);
        // A started sign-up marks the sign-in under way before anything else.
        QCoreApplication::sendPostedEvents();
        EXPECT_FALSE(auth->signedIn()) << "a sign-up was started";
        // The orange warning is read from the overlay host and does not pass through the
        // presenter's signal. The count therefore stays 0 although a snack bar is on show.
        EXPECT_EQ(shown.count(), 0) << "nothing was sent";
        EXPECT_FALSE(env.platform().auth->currentUser().has_value());
        return;
    }
    // Waiting for the message comes first, because the user and the document read below must be in
    // place by then.
    ASSERT_TRUE(test::waitUntil([&] { return shown.count() == 1; }, 10000));
    EXPECT_EQ(test::snackBars().last().message, QStringLiteral("Successfully logged in"));
    const AuthState user = env.platform().auth->currentUser();
    ASSERT_TRUE(user.has_value());
    EXPECT_EQ(user->email, QString::fromUtf8(c.email).trimmed());
    const Document doc = test::runTask(env.platform().store->read(paths::user(user->uid)));
    EXPECT_EQ(doc.data.value(QStringLiteral("name")).toString(), QString::fromUtf8(c.fullName));

    // The account took the trimmed password.
    test::runTask(env.platform().auth->signOut());
    test::runTask(env.platform().auth->signInWithEmail(user->email, QString::fromUtf8(c.password).trimmed()));
}

// NameCheckedFirst has three faults at once, an empty name, an empty email and differing
// passwords, and expects only the name warning. It pins the order of the checks.
INSTANTIATE_TEST_SUITE_P(
    Cases, AuthScreenSignup,
    ::testing::Values(
        SignupCase{"BlankName", "   ", "ada@example.com", "secret1", "secret1", "Name is empty"},
        SignupCase{"BlankEmail", "Ada", " ", "secret1", "secret1", "Email is empty"},
        SignupCase{"NameCheckedFirst", "", "", "a", "b", "Name is empty"},
        SignupCase{"Mismatch", "Ada", "ada@example.com", "secret1", "secret2", "Confirm Password do not match"},
        SignupCase{"TrailingBlankPasses", " Ada ", " ada@example.com ", "secret1 ", "secret1", ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(AuthScreenTest, StartUpLandsOnTheSignInScreenAfterTheSplash)
{
    // The root as start-up makes it: splash first, then the first sign-in state decides.
    std::unique_ptr<MyApp> root = startRoot(ServiceLocator::instance().find<Platform>());
    EXPECT_EQ(Navigator::instance().currentRoute(), routes::splash);
    ASSERT_TRUE(test::waitUntil([] { return Navigator::instance().currentRoute() == routes::auth; }, 5000));
    EXPECT_NE(qobject_cast<AuthScreen *>(Navigator::instance().currentPage()), nullptr);
    // A depth of 1 means that the sign-in screen took the place of the splash instead of being
    // stacked on it, so there is no page to go back to.
    EXPECT_EQ(Navigator::instance().depth(), 1);
    // The root goes before the fixture detaches the overlay host and takes the platform down.
    root.reset();
}

} // namespace
} // namespace velmo

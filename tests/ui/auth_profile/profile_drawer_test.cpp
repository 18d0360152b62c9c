// The profile drawer inside the running root: name, "Edit name", the photo,
// the dark-mode switch and LOGOUT.

#include "controllers/auth_controller.h"
#include "controllers/profile_controller.h"
#include "kit/auto_size_text.h"
#include "kit/dark_mode_switch.h"
#include "kit/pop_up_text_field.h"
#include "kit/popup_button.h"
#include "profile/drawer_row.h"
#include "profile/edit_name_popup.h"
#include "profile/end_drawer_widget.h"
#include "profile/profile_avatar.h"
#include "shell/end_drawer_hook.h"
#include "shell/overlay_host.h"
#include "startup/app_theme.h"
#include "startup/my_app.h"
#include "support/auth_test_platform.h"

#include <QApplication>
#include <QFile>

#include <gtest/gtest.h>

namespace velmo {
namespace {

// Opens the profile drawer in a running MyApp with a signed-in user and works its rows, switch and
// button. The fixture creates the account and its document, builds the root, logs in, loads the
// profile and only then opens the drawer, so the drawer starts with the user's data. A click is
// followed from the widget to the ProfileController, the AuthController or the theme, and on to
// the store or the preferences. What changes at once is checked directly after the click; what
// takes time is polled.
const QString kEmail = QStringLiteral("grace@example.com");

class ProfileDrawerTest : public ::testing::Test {
protected:
    ProfileDrawerTest()
    {
        // Registered before the root is built, so that the app and the tests share this
        // controller.
        auth = std::make_shared<AuthController>();
        ServiceLocator::instance().put<AuthController>(auth, true);
        const AuthUser user = test::runTask(env.platform().auth->createAccount(kEmail, QStringLiteral("secret1")));
        uid = user.uid;
        // The document has to exist before the profile is read further down, or the drawer would
        // open on an empty user.
        test::runTask(env.platform().store->replace(
            paths::user(uid), {{QStringLiteral("name"), QStringLiteral("grace")},
                               {QStringLiteral("profilePhoto"), QStringLiteral("")},
                               {QStringLiteral("email"), kEmail},
                               {QStringLiteral("uid"), uid}}));
        root = std::make_unique<MyApp>(env.platform().preferences);
        // Signed in from the sign-in screen: the redirects that follow happen at once.
        test::runTask(auth->login(kEmail, QStringLiteral("secret1")));
        profile = ServiceLocator::instance().findOrCreate<ProfileController>();
        profile->pointAtUser(uid);
        test::runTask(profile->getUserData());
        EndDrawerHook::open();
        // The overlay host hands out the widget; the fixture only keeps a pointer to it and does
        // not own it.
        drawer = qobject_cast<EndDrawerWidget *>(OverlayHost::instance().drawerContent());
    }
    ~ProfileDrawerTest() override
    {
        // The picker is shared by all drawers, so a replacement left in place would reach later
        // tests and call into locals that are gone. The root is then destroyed while the platform
        // is still there.
        EndDrawerWidget::filePicker() = savedPicker;
        root.reset();
    }

    test::EmbeddedPlatformFixture env;
    std::shared_ptr<AuthController> auth;
    std::shared_ptr<ProfileController> profile;
    std::unique_ptr<MyApp> root;
    QString uid;
    EndDrawerWidget *drawer = nullptr;
    // Copied while the fixture is being built, before a test can put its own picker in.
    EndDrawerWidget::FilePicker savedPicker = EndDrawerWidget::filePicker();
};

TEST_F(ProfileDrawerTest, ShowsTheUserAndFollowsTheirName)
{
    ASSERT_NE(drawer, nullptr);
    EXPECT_EQ(drawer->nameText()->text(), QStringLiteral("grace"));
    // The avatar shows the first letter in upper case: "grace" gives "G".
    EXPECT_EQ(drawer->avatar()->initial(), QStringLiteral("G"));

    drawer->editNameRow()->tapArea()->click();
    auto *dialog = qobject_cast<EditNameDialog *>(OverlayHost::instance().topDialog());
    ASSERT_NE(dialog, nullptr);
    // The field starts empty and does not offer the present name.
    EXPECT_EQ(dialog->nameField()->text(), QString());

    dialog->editButton()->click();
    EXPECT_TRUE(dialog->nameField()->hasError()) << "an empty name cannot be saved";
    // The refused name leaves the same dialog open, so the user can go on typing in it.
    EXPECT_EQ(OverlayHost::instance().topDialog(), dialog);

    dialog->nameField()->setText(QStringLiteral("Countess "));
    dialog->editButton()->click();
    // Name, label and avatar are compared with no wait: the drawer has to follow the controller
    // within the click. The trailing blank is kept.
    EXPECT_EQ(profile->currentUser()().name, QStringLiteral("Countess "));
    EXPECT_EQ(drawer->nameText()->text(), QStringLiteral("Countess "));
    EXPECT_EQ(drawer->avatar()->initial(), QStringLiteral("C"));
    ASSERT_TRUE(test::waitUntil([] { return OverlayHost::instance().topDialog() == nullptr; }));
    // Closing the dialog and storing the name are separate events, so each gets its own wait.
    ASSERT_TRUE(test::waitUntil([&] {
        return test::runTask(env.platform().store->read(paths::user(uid))).data.value(QStringLiteral("name"))
            == QStringLiteral("Countess ");
    }));
}

TEST_F(ProfileDrawerTest, ChangesThePhotoThroughTheFilePicker)
{
    ASSERT_NE(drawer, nullptr);
    const QString photo = env.dir() + QStringLiteral("/portrait.png");
    {
        // The inner block closes the file, so all 1024 bytes are on disk before an upload reads
        // it.
        QFile file(photo);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(1024, 'p'));
    }
    bool cancel = true;
    // Stands in for the file dialog and answers within the click. It sees cancel by reference, so
    // changing the variable later changes the answer; not calling chosen is how a cancelled dialog
    // looks to the drawer.
    EndDrawerWidget::filePicker() = [&](QWidget *, std::function<void(const QString &)> chosen) {
        if (!cancel)
            chosen(photo);
    };

    drawer->photoRow()->tapArea()->click();
    // The picker answered at once, with nothing: an upload would have begun by now.
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(profile->photoUploading()());
    EXPECT_EQ(profile->currentUser()().profilePhoto, QStringLiteral(""));

    cancel = false;
    drawer->photoRow()->tapArea()->click();
    // Because the picker answers at once, the upload has to be marked as running by the time the
    // click returns.
    EXPECT_TRUE(profile->photoUploading()());
    ASSERT_TRUE(test::waitUntil([&] { return !profile->photoUploading()(); }));
    const QString url = profile->currentUser()().profilePhoto.value_or(QString());
    EXPECT_TRUE(url.endsWith(QStringLiteral("/portrait.png"))) << url.toStdString();
    // The avatar must show the new address without the drawer being opened again.
    EXPECT_EQ(drawer->avatar()->photoUrl(), url);
}

TEST_F(ProfileDrawerTest, DarkModeSwitchStoresTheChoice)
{
    ASSERT_NE(drawer, nullptr);
    DarkModeSwitch *toggle = drawer->darkModeSwitch();
    EXPECT_FALSE(toggle->isChecked());

    toggle->click();
    EXPECT_TRUE(root->theme().darkMode()());
    EXPECT_EQ(env.platform().preferences->theme(), std::optional<bool>(true));
    EXPECT_EQ(root->theme().mode(), ThemeMode::Dark);
    // A new run reads the stored choice.
    const auto reopened = test::runTask(Preferences::open(env.platform().preferences->filePath()));
    EXPECT_EQ(reopened->theme(), std::optional<bool>(true));

    toggle->click();
    EXPECT_FALSE(root->theme().darkMode()());
    // Switching back stores an explicit false. That differs from an empty optional, which holds no
    // choice at all.
    EXPECT_EQ(env.platform().preferences->theme(), std::optional<bool>(false));
    EXPECT_EQ(root->theme().mode(), ThemeMode::Light);
}

TEST_F(ProfileDrawerTest, LogoutShowsTheSignInScreenAtOnceAndKeepsDarkMode)
{
    ASSERT_NE(drawer, nullptr);
    // Called by hand so that the app moves on to the departments screen; logout is then tried from
    // a page other than sign-in.
    auth->onReady();
    ASSERT_TRUE(test::waitUntil([] { return Navigator::instance().currentRoute() == routes::departments; }, 1500));
    // The drawer belongs to the screen it was opened on: open it on this one.
    EndDrawerHook::open();
    // The pointer from the fixture belongs to the drawer of the earlier screen, so it is fetched
    // again before use.
    drawer = qobject_cast<EndDrawerWidget *>(OverlayHost::instance().drawerContent());
    ASSERT_NE(drawer, nullptr);
    // Dark mode is turned on first, to have a setting that must outlive the logout.
    drawer->darkModeSwitch()->click();

    drawer->logoutButton()->click();
    ASSERT_TRUE(test::waitUntil([] { return Navigator::instance().currentRoute() == routes::auth; }, 1500));
    EXPECT_FALSE(env.platform().auth->currentUser().has_value());
    // Logout takes the controller out of the locator, so the next user gets a new one. The
    // fixture's shared pointer still keeps the old object alive.
    EXPECT_FALSE(ServiceLocator::instance().isRegistered<ProfileController>());
    EXPECT_TRUE(root->theme().darkMode()());
    EXPECT_FALSE(OverlayHost::instance().isDrawerOpen(Qt::RightEdge));
}

} // namespace
} // namespace velmo

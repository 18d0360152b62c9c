/*
 * Runs the whole start-up against a temporary directory and checks what it leaves behind:
 * registered services, files on disk, the current route, the application palette and, when it
 * fails, the error text. Each test builds its StartupOptions through the fixture, drives
 * startVelmo to its end with runTask, and then reads the results from process-wide state such as
 * the service locator, the navigator and MyApp::instance(). Because that state and the palette
 * outlive a single test, the fixture resets them on both sides. Failures arrive as a
 * PlatformError, which startupErrorText turns into the text shown to the person.
 */
#include "config/preferences.h"
#include "controllers/auth_controller.h"
#include "services/theme_service.h"
#include "shell/main_window.h"
#include "shell/navigator.h"
#include "startup/app_theme.h"
#include "startup/my_app.h"
#include "startup/splash_screen.h"
#include "startup/startup.h"
#include "state/platform.h"
#include "state/service_locator.h"
#include "values/platform_error.h"

#include "support/desktop_services.h"
#include "support/store_faults.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <optional>

using namespace velmo;

namespace {

// Gives each test its own directory and a clean set of services, so a start can run for real
// without touching the user's data or a neighbouring test.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        test::resetServices();
        // The palette belongs to the whole application and start-up may replace it, so it is kept
        // here and put back in TearDown. Otherwise a dark theme would leak into the tests that
        // follow.
        paletteBefore = QApplication::palette();
    }
    void TearDown() override
    {
        test::resetServices();
        QApplication::setPalette(paletteBefore);
    }

    // Only the data directory varies between calls. The cache and the preferences file are the
    // same for two starts in one test, which is how a choice stored beforehand reaches the start.
    // No test here creates absent.conf.
    StartupOptions options(const QString &dataDir) const
    {
        StartupOptions o;
        o.configFile = dir.filePath(QStringLiteral("absent.conf"));
        o.dataDir = dataDir;
        o.cacheDir = dir.filePath(QStringLiteral("cache"));
        o.preferencesFile = dir.filePath(QStringLiteral("preferences.ini"));
        return o;
    }

    // Stores the theme choice, if one is given, in the file that options() points to. With
    // std::nullopt nothing is written, so the call just reads what an earlier start stored.
    std::shared_ptr<Preferences> preferencesWith(std::optional<bool> theme) const
    {
        auto prefs = test::runTask(Preferences::open(dir.filePath(QStringLiteral("preferences.ini"))));
        if (theme)
            prefs->setTheme(*theme);
        // Read back from the file, as the next start would.
        return test::runTask(Preferences::open(dir.filePath(QStringLiteral("preferences.ini"))));
    }

    QTemporaryDir dir;
    QPalette paletteBefore;
};

} // namespace

TEST_F(StartupTest, OpensEveryServiceAndRegistersPlatformAndAuthControllerPermanently)
{
    auto root = test::runTask(startVelmo(options(dir.filePath(QStringLiteral("data")))));
    ASSERT_NE(root, nullptr);

    const Platform &p = platform();
    EXPECT_NE(p.preferences, nullptr);
    EXPECT_NE(p.store, nullptr);
    EXPECT_NE(p.files, nullptr);
    EXPECT_NE(p.images, nullptr);
    EXPECT_NE(p.auth, nullptr);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("data/velmo.db"))));
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("cache/images"))).exists());

    // removeAll drops what was registered in the ordinary way; the two lookups below still succeed
    // only because these services were registered as permanent.
    ServiceLocator::instance().removeAll();
    EXPECT_NE(ServiceLocator::instance().find<Platform>(), nullptr);
    EXPECT_NE(ServiceLocator::instance().find<AuthController>(), nullptr);

    // The root shows the splash screen in its window, not yet shown.
    EXPECT_EQ(Navigator::instance().currentRoute(), routes::splash);
    EXPECT_NE(qobject_cast<SplashScreen *>(Navigator::instance().currentPage()), nullptr);
    EXPECT_FALSE(root->window()->isVisible());
}

// One way for a start to fail. The name becomes the test's suffix, so it must be unique and hold
// only letters, digits and underscores.
struct FailingStart {
    const char *name;
    // Prepares the directory and returns the data directory to start on.
    QString (*prepare)(const QTemporaryDir &dir);
    // A fragment of the expected message, compared without regard to case, so the rest of the
    // wording may change freely.
    const char *reasonContains;
};

class StartupFailure : public StartupTest, public ::testing::WithParamInterface<FailingStart> {};

TEST_P(StartupFailure, ReportsTheReasonAndGoesNoFurther)
{
    const QString dataDir = GetParam().prepare(dir);
    // Only PlatformError is caught. An exception of another type leaves the test body and fails
    // the test, so the kind of error is checked as well as its text.
    try {
        test::runTask(startVelmo(options(dataDir)));
        FAIL() << "start-up went on";
    } catch (const PlatformError &e) {
        const QString text = startupErrorText(e);
        EXPECT_TRUE(text.contains(QLatin1String(GetParam().reasonContains), Qt::CaseInsensitive))
            << text.toStdString();
    }
    // A failed start must leave nothing registered, not even the services that could have been
    // opened before the failing step.
    EXPECT_EQ(ServiceLocator::instance().find<Platform>(), nullptr);
    EXPECT_EQ(ServiceLocator::instance().find<AuthController>(), nullptr);
    EXPECT_EQ(MyApp::instance(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Startup, StartupFailure,
    ::testing::Values(
        // A directory cannot be made under a plain file, whoever runs the test.
        FailingStart{"data_directory_not_writable",
                     [](const QTemporaryDir &dir) {
                         // The data path runs through this file as if it were a folder:
                         // blocker/data cannot be created while blocker is a plain file. The QFile
                         // closes, and so writes out its bytes, when the lambda returns.
                         QFile blocker(dir.filePath(QStringLiteral("blocker")));
                         blocker.open(QIODevice::WriteOnly);
                         blocker.write("not a directory");
                         return dir.filePath(QStringLiteral("blocker/data"));
                     },
                     "data directory"},
        FailingStart{"database_file_is_garbage",
                     [](const QTemporaryDir &dir) {
                         const QString data = dir.filePath(QStringLiteral("data"));
                         QDir().mkpath(data);
                         QFile db(QDir(data).filePath(QStringLiteral("velmo.db")));
                         db.open(QIODevice::WriteOnly);
                         QByteArray junk(64 * 1024, '\0');
                         // The fixed seed gives the same 64 KiB of junk on each run, so a failure
                         // can be repeated.
                         QRandomGenerator rng(42);
                         for (char &c : junk)
                             c = char(rng.bounded(256));
                         db.write(junk);
                         return data;
                     },
                     "database"}),
    [](const auto &info) { return std::string(info.param.name); });

// A database the program may not write would take every change and keep none:
// it gets the start-up error of the damaged ones, and stays as it was.
TEST_F(StartupTest, DatabaseThatCannotBeWrittenIsRefused)
{
    const QString data = dir.filePath(QStringLiteral("data"));
    // This first start exists to create a sound database. Its root and services are let go before
    // the second start, which could otherwise be refused because the folder is in use, as the test
    // after this one shows.
    test::runTask(startVelmo(options(data))).reset();
    test::resetServices();
    const QString database = QDir(data).filePath(QStringLiteral("velmo.db"));
    QFile file(database);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The hash is taken before the flag is set and compared after the refused start, so even a
    // change of one byte made on the way to the error would show.
    const QByteArray before = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    file.close();
    test::ImmutableFile immutable(database);
    if (!immutable.isSet())
        GTEST_SKIP() << "the immutable flag cannot be set here";
    try {
        test::runTask(startVelmo(options(data)));
        FAIL() << "start-up went on";
    } catch (const PlatformError &e) {
        EXPECT_EQ(startupErrorText(e), QStringLiteral("Velmo could not start.\n\nThe database %1 cannot be written: the "
                                                      "file is read-only or protected.")
                                           .arg(database));
    }
    EXPECT_EQ(ServiceLocator::instance().find<Platform>(), nullptr);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256), before);
}

TEST_F(StartupTest, SecondStartOnTheDataFolderSaysTheFirstIsRunning)
{
    const QString data = dir.filePath(QStringLiteral("data"));
    // The root is held until the end of the test: the second start must meet a first one that is
    // still alive, and MyApp::instance() must still be that first one afterwards.
    auto running = test::runTask(startVelmo(options(data)));
    try {
        test::runTask(startVelmo(options(data)));
        FAIL() << "a second start on one data folder went on";
    } catch (const PlatformError &e) {
        EXPECT_EQ(startupErrorText(e), QStringLiteral("Velmo is already running with this data folder"));
    }
    EXPECT_EQ(MyApp::instance(), running.get());
}

// The reason is shown as written, and closing the box ends the program with code 1.
TEST_F(StartupTest, StartupErrorBoxShowsPlainTextAndEndsWithCodeOne)
{
    // The text carries tags on purpose. Shown as rich text they would vanish into formatting and
    // an image; as plain text they stay readable.
    const QString text = QStringLiteral("Velmo could not start.\n\n<b>/home/x/<img src=a.png></b>");
    std::optional<int> exitCode;
    QPointer<QMessageBox> box = showStartupError(text, [&](int code) { exitCode = code; });
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->text(), text);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->accessibleName(), QStringLiteral("Velmo could not start"));
    box->button(QMessageBox::Ok)->click();
    // Checked straight after the click, with no event loop run between, so the callback has to be
    // called during the click itself.
    EXPECT_EQ(exitCode, 1);
    // The box deletes itself once closed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(box.isNull());
}

// A stored choice and what start-up makes of it. An empty stored value means that no choice was
// ever made, which is different from a stored false: the first follows the system, the second
// forces light.
struct ThemeCase {
    const char *name;
    std::optional<bool> stored;
    bool expectDark;
    ThemeMode expectMode;
};

class StartupTheme : public StartupTest, public ::testing::WithParamInterface<ThemeCase> {};

TEST_P(StartupTheme, AppliesTheStoredChoiceOnce)
{
    const ThemeCase &c = GetParam();
    preferencesWith(c.stored);
    // Read before the start, as the System case must find the same window colour afterwards.
    const QColor systemWindow = QApplication::palette().color(QPalette::Window);

    auto root = test::runTask(startVelmo(options(dir.filePath(QStringLiteral("data")))));

    const auto theme = ServiceLocator::instance().find<ThemeService>();
    ASSERT_NE(theme, nullptr);
    // The located service and the root's theme must be one object. With two, a switch made through
    // one would go unseen by code that holds the other.
    EXPECT_EQ(theme.get(), static_cast<ThemeService *>(&root->theme()));
    // darkMode() hands back a callable value, and the second pair of parentheses reads it.
    EXPECT_EQ(theme->darkMode()(), c.expectDark);
    EXPECT_EQ(root->theme().mode(), c.expectMode);
    const QColor window = QApplication::palette().color(QPalette::Window);
    switch (c.expectMode) {
    case ThemeMode::System:
        EXPECT_EQ(window, systemWindow);
        break;
    case ThemeMode::Dark:
        EXPECT_EQ(QApplication::palette(), darkTheme().palette);
        // The colour is written as alpha, red, green, blue: 0x99 is 153 of 255, so this is white
        // at 60 percent opacity.
        EXPECT_EQ(QApplication::palette().color(QPalette::WindowText), QColor::fromRgba(0x99FFFFFF));
        break;
    case ThemeMode::Light:
        EXPECT_EQ(QApplication::palette(), lightTheme().palette);
        EXPECT_EQ(QApplication::palette().color(QPalette::WindowText), QColor::fromRgba(0xFF707070));
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Startup, StartupTheme,
                         ::testing::Values(ThemeCase{"first_run_follows_the_system", std::nullopt, false,
                                                     ThemeMode::System},
                                           ThemeCase{"stored_true_is_dark", true, true, ThemeMode::Dark},
                                           ThemeCase{"stored_false_is_light", false, false, ThemeMode::Light}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(StartupTest, TheSwitchStoresTheChoiceForTheNextStart)
{
    auto root = test::runTask(startVelmo(options(dir.filePath(QStringLiteral("data")))));
    AppTheme &theme = root->theme();

    theme.setDarkMode(true);
    EXPECT_TRUE(theme.darkMode()());
    EXPECT_EQ(theme.mode(), ThemeMode::Dark);
    EXPECT_EQ(QApplication::palette(), darkTheme().palette);

    // Ending on false makes the last check meaningful: a lost write would read back as an empty
    // value, not as false.
    theme.setDarkMode(false);
    EXPECT_FALSE(theme.darkMode()());
    EXPECT_EQ(QApplication::palette(), lightTheme().palette);
    EXPECT_EQ(preferencesWith(std::nullopt)->theme(), std::optional<bool>(false));
}

TEST(Themes, BothUseTheGreySwatchAndTheirOwnTextColour)
{
    EXPECT_FALSE(lightTheme().dark);
    EXPECT_TRUE(darkTheme().dark);
    EXPECT_EQ(lightTheme().palette.color(QPalette::Highlight), QColor::fromRgba(0xFF707070));
    EXPECT_EQ(darkTheme().palette.color(QPalette::Highlight), QColor::fromRgba(0xFF707070));
    EXPECT_EQ(lightTheme().bodyTextColor, QColor::fromRgba(0xFF707070));
    EXPECT_EQ(lightTheme().iconColor, QColor::fromRgba(0xFF707070));
    EXPECT_EQ(darkTheme().bodyTextColor, QColor::fromRgba(0x99FFFFFF));
    EXPECT_EQ(darkTheme().iconColor, QColor::fromRgba(0x99FFFFFF));
    // Only the order of the two lightness values is fixed, so either window colour can be tuned
    // without touching this test.
    EXPECT_LT(darkTheme().palette.color(QPalette::Window).lightness(),
              lightTheme().palette.color(QPalette::Window).lightness());
}

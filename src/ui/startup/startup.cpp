/*
 * Takes the program from its first line to its exit code. runVelmo prepares the application and
 * queues startUp in the event loop; startUp awaits startVelmo, which opens the platform and then
 * builds the root, and only then is the window shown. A failing step throws through the awaiting
 * coroutines up to startUp, which turns the exception into a message box whose closing ends the
 * event loop. The root and the start-up task live in a Running on runVelmo's stack, and shared
 * services in the ServiceLocator; runVelmo releases the root first.
 */
#include "startup/startup.h"

#include "auth/session_notices.h"
#include "config/command_line.h"
#include "config/deployment_settings.h"
#include "config/preferences.h"
#include "controllers/auth_controller.h"
#include "controllers/live_changes.h"
#include "files/image_cache.h"
#include "files/private_files.h"
#include "kit/fonts.h"
#include "kit/resources.h"
#include "platform/backend.h"
#include "shell/main_window.h"
#include "shell/navigator.h"
#include "startup/my_app.h"
#include "state/platform.h"
#include "state/service_locator.h"
#include "store/change_feed.h"
#include "values/platform_error.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QStyleFactory>
#include <QTemporaryFile>
#include <QTimer>

#include <cstdio>

namespace velmo {

namespace {

constexpr int kImageCacheMaxAgeDays = 15;
constexpr int kDefaultFontSize = 14;

// The data directory must exist, be the user's alone and take new files before
// the database is opened there.
void ensureWritableDirectory(const QString &dir, const QString &what)
{
    if (!ensurePrivateDirectory(dir))
        throw PlatformError(PlatformError::Kind::Permission,
                            QStringLiteral("The %1 %2 cannot be created.").arg(what, QDir::toNativeSeparators(dir)));
    // Creating a real file is the test. Qt replaces the X's with a unique ending, and the file is
    // removed when probe goes out of scope, so nothing stays behind.
    QTemporaryFile probe(QDir(dir).filePath(QStringLiteral(".velmo-write-test-XXXXXX")));
    if (!probe.open())
        throw PlatformError(PlatformError::Kind::Permission,
                            QStringLiteral("The %1 %2 is not writable: %3")
                                .arg(what, QDir::toNativeSeparators(dir), probe.errorString()));
}

// What runVelmo keeps alive while the program runs.
struct Running {
    // Stays empty until start-up succeeds, so it is still empty at exit when a step failed.
    std::unique_ptr<MyApp> root;
    QCoro::Task<> startup;
};

} // namespace

QMessageBox *showStartupError(const QString &text, std::function<void(int)> end)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
    auto *box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Velmo"), text, QMessageBox::Ok);
    // Error texts can contain paths or characters such as "<", which automatic detection could
    // take for markup.
    box->setTextFormat(Qt::PlainText);
    // The box deletes itself once closed, so the returned pointer must not be used after that.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setAccessibleName(QStringLiteral("Velmo could not start"));
    // The signal comes however the box is closed, and the button's result is ignored: end gets 1
    // each time.
    QObject::connect(box, &QMessageBox::finished, qApp, [end = std::move(end)] { end(1); });
    // open() returns at once, unlike exec(), so the calling coroutine can finish while the box
    // waits for the user.
    box->open();
    return box;
}

namespace {

// options is taken by value because a coroutine keeps its parameters across suspensions, while a
// reference could outlive its object. running is only a pointer, so what it points to must outlive
// the task.
QCoro::Task<> startUp(StartupOptions options, Running *running)
{
    try {
        running->root = co_await startVelmo(options);
    } catch (const std::exception &e) {
        // After this the coroutine is done but the event loop keeps running; it ends when the user
        // closes the box.
        showStartupError(startupErrorText(e));
        co_return;
    }
    running->root->window()->shapeAndShow();
}

} // namespace

// cacheDir and preferencesFile have no counterpart here and stay empty, which selects their
// defaults.
StartupOptions StartupOptions::fromCommandLine(const CommandLine &commandLine)
{
    StartupOptions options;
    options.configFile = commandLine.configFile;
    options.dataDir = commandLine.dataDir;
    options.serverUrl = commandLine.serverUrl;
    return options;
}

QCoro::Task<std::shared_ptr<Platform>> openPlatform(StartupOptions options)
{
    auto platform = std::make_shared<Platform>();
    // Only the server address is passed on through this otherwise empty CommandLine; the other
    // options are used directly below.
    CommandLine commandLine;
    commandLine.serverUrl = options.serverUrl;
    platform->settings =
        applyCommandLine(DeploymentSettings::load(DeploymentSettings::resolvePath(options.configFile)), commandLine);
    platform->locations = DataLocations::resolve(options.dataDir);
    if (!options.cacheDir.isEmpty())
        platform->locations.cacheDir = options.cacheDir;

    platform->preferences = co_await Preferences::open(options.preferencesFile);

    // With a team server the local data and file directories are neither created nor tested here.
    if (!platform->settings.usesServer()) {
        ensureWritableDirectory(platform->locations.dataDir, QStringLiteral("data directory"));
        ensureWritableDirectory(platform->locations.filesDir(), QStringLiteral("file directory"));
    }
    Backend backend = co_await openBackend(platform->settings, platform->locations);
    platform->store = std::move(backend.store);
    platform->files = std::move(backend.files);
    // The lock moves into the platform along with the store and files, so it is kept for as long
    // as the platform holds it.
    platform->dataLock = std::move(backend.dataLock);

    auto images = std::make_shared<ImageCache>(platform->locations.imageCacheDir());
    co_await images->open(kImageCacheMaxAgeDays);
    images->renewAddressesWith(platform->files);
    platform->images = images;

    platform->auth = std::move(backend.auth);
    co_return platform;
}

std::unique_ptr<MyApp> startRoot(std::shared_ptr<Platform> platform)
{
    // Both pointers are copied out now because platform is moved into the locator below and is
    // empty afterwards.
    auto preferences = platform->preferences;
    auto authClient = platform->auth;
    // A team server tells the changes other desktops make; the screens follow them.
    if (ChangeFeed *feed = platform->store->changeFeed())
        ServiceLocator::instance().put(std::make_shared<LiveChanges>(feed), true);
    // The platform goes in before the AuthController is created, which receives nothing through
    // its constructor.
    ServiceLocator::instance().put(std::move(platform), true);
    auto auth = ServiceLocator::instance().put(std::make_shared<AuthController>(), true);
    auto root = std::make_unique<MyApp>(std::move(preferences));
    new SessionNotices(std::move(authClient), Navigator::instance(), root.get());
    // The splash is up: the first sign-in state redirects from it after 2 s.
    auth->onReady();
    return root;
}

QCoro::Task<std::unique_ptr<MyApp>> startVelmo(StartupOptions options)
{
    std::shared_ptr<Platform> opened = co_await openPlatform(options);
    co_return startRoot(std::move(opened));
}

QString startupErrorText(const std::exception &error)
{
    // A cast of a pointer yields null for other exception types instead of throwing, so the lines
    // below test it before use.
    const auto *platformError = dynamic_cast<const PlatformError *>(&error);
    // Not a failure of this program: the other one is running on the same data.
    if (platformError && platformError->code() == DataDirectoryLock::AlreadyRunningCode)
        return platformError->message();
    // what() returns plain bytes, which are read in the system's local encoding.
    const QString reason = platformError ? platformError->message() : QString::fromLocal8Bit(error.what());
    return QStringLiteral("Velmo could not start.\n\n%1").arg(reason);
}

int runVelmo(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velmo"));
    QApplication::setApplicationDisplayName(QStringLiteral("Velmo"));
    // create() returns null when the style is not available, and the platform's default style then
    // stays.
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    initResources();
    // The fonts are loaded before one of them is made the application's default.
    loadFonts();
    QApplication::setFont(montserrat(kDefaultFontSize, 400));

    StartupOptions options;
    try {
        options = StartupOptions::fromCommandLine(CommandLine::parse(QApplication::arguments()));
    } catch (const std::exception &e) {
        // The event loop is not running yet, so a bad command line is reported on standard error
        // only. Its exit code is 2, where a failed start-up step gives 1.
        std::fprintf(stderr, "%s\n", qPrintable(startupErrorText(e)));
        return 2;
    }

    // Declared after app and therefore destroyed before it. The queued lambda holds a reference to
    // it, which stays valid because exec() returns before this scope ends.
    Running running;
    // The steps await one another inside the event loop; it is running when they start.
    QTimer::singleShot(0, &app, [&running, options] { running.startup = startUp(options, &running); });
    const int code = QApplication::exec();
    // The window and its widgets go first, while the services and the QApplication still exist;
    // the services follow.
    running.root.reset();
    ServiceLocator::instance().reset();
    return code;
}

} // namespace velmo

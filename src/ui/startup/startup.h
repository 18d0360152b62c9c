#pragma once

#include <QCoreApplication>
#include <QCoroTask>
#include <QString>

#include <exception>
#include <functional>
#include <memory>

class QMessageBox;

namespace velmo {

class MyApp;
struct CommandLine;
struct Platform;

// Where the start-up sequence finds its settings and data. Empty fields take
// the defaults (environment variables, then the XDG locations).
struct StartupOptions {
    QString configFile;
    QString dataDir;
    // A team server to use instead of the backend the settings name (--server URL).
    QString serverUrl;
    // The image cache's directory; empty: "images" in the XDG cache location.
    QString cacheDir;
    // The preferences file; empty: Preferences::defaultPath().
    QString preferencesFile;

    static StartupOptions fromCommandLine(const CommandLine &commandLine);
};

// Opens the platform services, each awaited in turn: the preferences, the
// document store (the data directory's database, or a team server), the file store, the image
// cache (dropping entries older than 15 days) and the authentication client.
// Throws PlatformError naming the step that failed; nothing is registered.
QCoro::Task<std::shared_ptr<Platform>> openPlatform(StartupOptions options);

// Registers the platform and a new AuthController permanently and starts the
// root, which shows the splash screen in its (not yet shown) window.
std::unique_ptr<MyApp> startRoot(std::shared_ptr<Platform> platform);

// The whole sequence up to the root: openPlatform, then startRoot. Throws when
// a step fails; nothing stays registered then.
QCoro::Task<std::unique_ptr<MyApp>> startVelmo(StartupOptions options);

// The text shown when start-up fails.
QString startupErrorText(const std::exception &error);

// Shows text on standard error and in a message box; closing the box calls
// end(1), which by default ends the program with exit code 1.
QMessageBox *showStartupError(const QString &text, std::function<void(int)> end = &QCoreApplication::exit);

// The start-up sequence: open the platform, start the root, shape the window;
// a failing step shows its reason and ends the program with a non-zero code.
// Returns the exit code.
int runVelmo(int argc, char **argv);

} // namespace velmo

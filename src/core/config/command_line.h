#pragma once

#include <QString>
#include <QStringList>

namespace velmo {

// The program's command line. Its own options are --config FILE, --data-dir DIR,
// --server URL, --help and --version, each also written with one dash or as
// --name=value. The options Qt's application object reads itself (-platform NAME,
// -style NAME, -reverse, ...) are let through for it. Anything else is refused.
struct CommandLine {
    enum class Request { Run, ShowHelp, ShowVersion };

    Request request = Request::Run;
    QString configFile;
    QString dataDir;
    // A team server to use instead of the backend the settings name.
    QString serverUrl;

    // arguments[0] is the program. Throws PlatformError(Invalid) with a one-line
    // reason for an unknown option, one of our options without its value, or an
    // argument the program does not take.
    static CommandLine parse(const QStringList &arguments);
    static CommandLine parse(int argc, char **argv);

    // What --help prints: the usage line and every option of ours.
    static QString helpText();
};

} // namespace velmo

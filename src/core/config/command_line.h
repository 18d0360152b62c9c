#pragma once

#include <QString>
#include <QStringList>

namespace velmo {

// The program's own options: --config FILE, --data-dir DIR and --server URL
// (also written --config=FILE, ...). Everything else on the command line (Qt's own
// options such as -platform, arguments meant for others) is left alone.
struct CommandLine {
    QString configFile;
    QString dataDir;
    // A team server to use instead of the backend the settings name.
    QString serverUrl;

    // arguments[0] is the program. Throws PlatformError(Invalid) when one of our
    // options lacks its value.
    static CommandLine parse(const QStringList &arguments);
    static CommandLine parse(int argc, char **argv);
};

} // namespace velmo

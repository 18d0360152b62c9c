#pragma once

#include <QString>
#include <QStringList>

namespace velmo {

// The program's own options: --config FILE and --data-dir DIR (also written
// --config=FILE, --data-dir=DIR). Everything else on the command line (Qt's own
// options such as -platform, arguments meant for others) is left alone.
struct CommandLine {
    QString configFile;
    QString dataDir;

    // arguments[0] is the program. Throws PlatformError(Invalid) when one of our
    // options lacks its value.
    static CommandLine parse(const QStringList &arguments);
    static CommandLine parse(int argc, char **argv);
};

} // namespace velmo

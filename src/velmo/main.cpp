#include "startup/startup.h"
#include "config/command_line.h"
#include "values/platform_error.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdio>

namespace {

void print(std::FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
}

} // namespace

int main(int argc, char **argv)
{
    // Help, the version and mistakes are answered before the application object
    // opens a display, so that they work anywhere (a terminal over SSH, a script).
    velmo::CommandLine commandLine;
    try {
        commandLine = velmo::CommandLine::parse(argc, argv);
    } catch (const velmo::PlatformError &error) {
        print(stderr, QStringLiteral("velmo: %1 Try 'velmo --help'.\n").arg(error.message()));
        return 2;
    }
    switch (commandLine.request) {
    case velmo::CommandLine::Request::ShowHelp:
        print(stdout, velmo::CommandLine::helpText());
        return 0;
    case velmo::CommandLine::Request::ShowVersion:
        print(stdout, QStringLiteral("velmo %1\n").arg(QStringLiteral(VELMO_VERSION)));
        return 0;
    case velmo::CommandLine::Request::Run:
        break;
    }

    QCoreApplication::setApplicationVersion(QStringLiteral(VELMO_VERSION));
    // Ties the windows to the installed desktop entry (its icon and name in task bars).
    QGuiApplication::setDesktopFileName(QStringLiteral(VELMO_APP_ID));
    return velmo::runVelmo(argc, argv);
}

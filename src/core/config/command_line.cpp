#include "config/command_line.h"

#include "values/platform_error.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

namespace velmo {

namespace {

const QString kConfig = QStringLiteral("config");
const QString kDataDir = QStringLiteral("data-dir");
const QString kServer = QStringLiteral("server");

// The option name an argument names, without dashes and "=value"; empty for
// anything that is not an option.
QString optionName(const QString &argument)
{
    QString name = argument;
    if (name.startsWith(QLatin1String("--")))
        name.remove(0, 2);
    else if (name.startsWith(QLatin1Char('-')))
        name.remove(0, 1);
    else
        return {};
    const qsizetype equals = name.indexOf(QLatin1Char('='));
    return equals < 0 ? name : name.left(equals);
}

// Our options and their values, in order; what QCommandLineParser would reject
// as unknown is dropped so that it cannot hide a real mistake in ours.
QStringList ownArguments(const QStringList &arguments)
{
    QStringList kept{arguments.value(0)};
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--"))
            break;
        const QString name = optionName(argument);
        if (name != kConfig && name != kDataDir && name != kServer)
            continue;
        kept << argument;
        const bool inlineValue = argument.contains(QLatin1Char('='));
        if (!inlineValue && i + 1 < arguments.size())
            kept << arguments.at(++i);
    }
    return kept;
}

} // namespace

CommandLine CommandLine::parse(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption config(kConfig, QStringLiteral("Deployment settings file."), QStringLiteral("file"));
    const QCommandLineOption dataDir(kDataDir, QStringLiteral("Directory of the local data."),
                                     QStringLiteral("directory"));
    parser.addOption(config);
    parser.addOption(dataDir);
    const QCommandLineOption server(kServer, QStringLiteral("Address of a Velmo team server."), QStringLiteral("url"));
    parser.addOption(server);
    if (!parser.parse(ownArguments(arguments)))
        throw PlatformError(PlatformError::Kind::Invalid, parser.errorText());

    CommandLine result;
    result.configFile = parser.value(config);
    result.dataDir = parser.value(dataDir);
    result.serverUrl = parser.value(server);
    return result;
}

CommandLine CommandLine::parse(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return parse(arguments);
}

} // namespace velmo

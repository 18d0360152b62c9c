/*
 * Parses the program's arguments into a CommandLine and builds the --help text. The table in
 * valueOptions() drives both, so an option's spelling, help text and target field cannot drift
 * apart. parse() registers that table, the help and version flags and Qt's own options with a
 * QCommandLineParser, refuses what is left over, and copies the values into the result. It neither
 * prints nor exits; the caller acts on the request field.
 */
#include "config/command_line.h"

#include "values/platform_error.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <algorithm>
#include <vector>

namespace velmo {

namespace {

// One of our options that takes a value, and the field the value goes to. A new
// option is one row here and one field in CommandLine.
struct ValueOption {
    QString name;
    QString valueName;
    // Shown by --help; a line break starts an indented continuation line.
    QString description;
    // A pointer to the CommandLine member that receives the value, so parse() can fill the fields
    // in a loop.
    QString CommandLine::*field;
};

// The order of the rows is the order in --help, and parse() relies on it to pair values with
// fields.
const std::vector<ValueOption> &valueOptions()
{
    static const std::vector<ValueOption> options{
        {QStringLiteral("data-dir"), QStringLiteral("DIR"),
         QStringLiteral("Where the database and stored files live\n"
                        "(default: $VELMO_DATA_DIR, else ~/.local/share/velmo)"),
         &CommandLine::dataDir},
        {QStringLiteral("config"), QStringLiteral("FILE"),
         QStringLiteral("The deployment settings, an INI file\n"
                        "(default: $VELMO_CONFIG, else ~/.config/velmo/velmo.conf)"),
         &CommandLine::configFile},
        {QStringLiteral("server"), QStringLiteral("URL"),
         QStringLiteral("Use the Velmo team server at this address instead of\n"
                        "the backend the settings name"),
         &CommandLine::serverUrl},
    };
    return options;
}

// Shared by parse() and helpText(). One-letter names are shown with one dash, longer ones with
// two.
const QStringList kHelpNames{QStringLiteral("h"), QStringLiteral("help")};
const QStringList kVersionNames{QStringLiteral("v"), QStringLiteral("version")};

// The options Qt's application objects take out of the command line themselves
// (QGuiApplication, QApplication and the X11 platform plugin).
const QStringList kQtValueOptions{
    QStringLiteral("platform"),   QStringLiteral("platformpluginpath"), QStringLiteral("platformtheme"),
    QStringLiteral("plugin"),     QStringLiteral("qwindowgeometry"),    QStringLiteral("geometry"),
    QStringLiteral("qwindowtitle"), QStringLiteral("title"),            QStringLiteral("qwindowicon"),
    QStringLiteral("icon"),       QStringLiteral("session"),            QStringLiteral("display"),
    QStringLiteral("name"),       QStringLiteral("style"),              QStringLiteral("stylesheet"),
    QStringLiteral("qmljsdebugger"),
};
const QStringList kQtFlags{
    QStringLiteral("reverse"), QStringLiteral("widgetcount"), QStringLiteral("nograb"),
    QStringLiteral("dograb"),  QStringLiteral("sync"),        QStringLiteral("testability"),
};

// With an empty valueName the option is a flag; with a name, the parser demands a value and does
// not mistake it for a positional argument.
QCommandLineOption hidden(const QString &name, const QString &valueName = {})
{
    QCommandLineOption option(name, QString(), valueName);
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    return option;
}

QString dashed(const QString &name)
{
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

} // namespace

// Registration must be complete before parser.parse(), since an option not known by then is an
// error. Qt's options are registered just so they pass; their values are not read here.
CommandLine CommandLine::parse(const QStringList &arguments)
{
    QCommandLineParser parser;
    // "-platform" is one option, not -p -l -a ...: Qt's own options are spelled so.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Kept in table order, because the loop that stores the values uses the same index for both
    // lists.
    std::vector<QCommandLineOption> own;
    for (const ValueOption &option : valueOptions())
        own.emplace_back(option.name, option.description, option.valueName);
    for (const QCommandLineOption &option : own)
        parser.addOption(option);
    const QCommandLineOption help(kHelpNames);
    const QCommandLineOption version(kVersionNames);
    parser.addOption(help);
    parser.addOption(version);
    for (const QString &name : kQtValueOptions)
        parser.addOption(hidden(name, QStringLiteral("value")));
    for (const QString &name : kQtFlags)
        parser.addOption(hidden(name));

    // parse() reports errors through its return value, whereas QCommandLineParser::process() would
    // print them and end the program. Errors win over --help: "--help --bogus" throws.
    if (!parser.parse(arguments))
        throw PlatformError(PlatformError::Kind::Invalid, parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        throw PlatformError(PlatformError::Kind::Invalid,
                            QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().constFirst()));

    CommandLine result;
    // An option that was not given yields an empty string, so an empty field means "not set". For
    // i = 0 the value of --data-dir goes to result.dataDir.
    for (std::size_t i = 0; i < own.size(); ++i)
        result.*valueOptions()[i].field = parser.value(own[i]);
    // Help wins when both flags are given.
    if (parser.isSet(help))
        result.request = Request::ShowHelp;
    else if (parser.isSet(version))
        result.request = Request::ShowVersion;
    return result;
}

CommandLine CommandLine::parse(int argc, char **argv)
{
    QStringList arguments;
    // The arguments arrive in the locale's 8-bit encoding; decoding them this way keeps non-ASCII
    // paths intact.
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return parse(arguments);
}

QString CommandLine::helpText()
{
    struct Row {
        QString names;
        QString description;
    };
    std::vector<Row> rows;
    for (const ValueOption &option : valueOptions())
        rows.push_back({dashed(option.name) + QLatin1Char(' ') + option.valueName, option.description});
    // Joins the spellings of one flag: "h" and "help" become "-h, --help".
    const auto namesOf = [](const QStringList &names) {
        QStringList spelled;
        for (const QString &name : names)
            spelled << dashed(name);
        return spelled.join(QStringLiteral(", "));
    };
    rows.push_back({namesOf(kHelpNames), QStringLiteral("Show this help and exit")});
    rows.push_back({namesOf(kVersionNames), QStringLiteral("Show the version and exit")});

    // The widest name decides the column. Here it is "--data-dir DIR" with 14 characters.
    qsizetype width = 0;
    for (const Row &row : rows)
        width = std::max(width, row.names.size());
    // Two spaces before the names and two after the widest one: 14 + 4 = 18, the column where
    // descriptions start. Continuation lines are indented by this much.
    const QString indent(width + 4, QLatin1Char(' '));

    QString text = QStringLiteral("Usage: velmo [options]\n\n"
                                  "Velmo runs a team's projects: departments, projects, a Kanban board of tasks\n"
                                  "and a Gantt timeline.\n\nOptions:\n");
    for (const Row &row : rows) {
        QString description = row.description;
        description.replace(QLatin1Char('\n'), QLatin1Char('\n') + indent);
        // Two leading spaces plus names padded to width + 2 add up to the same 18 columns as
        // indent; change both together.
        text += QStringLiteral("  ") + row.names.leftJustified(width + 2) + description + QLatin1Char('\n');
    }
    text += QStringLiteral("\nQt's own options, such as -platform NAME and -style NAME, are accepted as well.\n");
    return text;
}

} // namespace velmo

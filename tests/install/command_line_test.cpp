/*
 * Checks the program's command line by running the real executable and looking at its exit code,
 * its two output streams and what it leaves in its home folder. Parameterised cases cover the
 * requests it answers at once and the mistakes it refuses; the last test lets it start in earnest
 * with options meant for Qt. Each run has its own temporary home and an environment confined to
 * it, so the tests share no files and can run in any order.
 */
#include "child_process.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmo::test {
namespace {

const QString kProgram = QStringLiteral(VELMO_PROGRAM);
// Both macros have to be string literals, since the compiler joins the neighbouring pieces: a
// version of "1.2.0" would give "velmo 1.2.0" and a line break.
const QString kVersionLine = QStringLiteral("velmo " VELMO_VERSION "\n");

struct AnswerCase {
    const char *name;
    QStringList arguments;
    int exitCode;
    // Standard output starts with this; standard error is empty.
    QString outStart;
};

class CommandLineAnswer : public ::testing::TestWithParam<AnswerCase> {};

// Help and the version are answered without a display and without touching the
// user's files: the program must not get as far as its window or its data.
TEST_P(CommandLineAnswer, AnswersWithoutStartingTheProgram)
{
    const QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const ChildResult result = runToEnd(kProgram, GetParam().arguments, isolatedEnvironment(home.path()), home.path());
    // A program that had to be killed has no meaningful exit code, so the test stops here.
    ASSERT_TRUE(result.ended);
    EXPECT_FALSE(result.crashed) << result.err.toStdString();
    EXPECT_EQ(result.exitCode, GetParam().exitCode);
    // Only the beginning is compared, because for help outStart holds just the usage line.
    EXPECT_TRUE(result.out.startsWith(GetParam().outStart)) << result.out.toStdString();
    EXPECT_EQ(result.err, QString());
    // Hidden is needed because .run, .config, .cache and .local begin with a dot and would be left
    // out of the listing without it.
    const QStringList created = QDir(home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // isolatedEnvironment() makes .run itself, so finding it alone means the program created
    // nothing in its home.
    EXPECT_EQ(created, QStringList{QStringLiteral(".run")}) << created.join(QLatin1Char(' ')).toStdString();
}

// In versionAfterQtOptions the values "offscreen" and "fusion" must go with their options and not
// count as stray arguments. In helpAfterOurOptions the paths do not exist, so help has to come
// before they are used.
INSTANTIATE_TEST_SUITE_P(
    Velmo, CommandLineAnswer,
    ::testing::Values(
        AnswerCase{"help", {QStringLiteral("--help")}, 0, QStringLiteral("Usage: velmo [options]\n")},
        AnswerCase{"helpShort", {QStringLiteral("-h")}, 0, QStringLiteral("Usage: velmo [options]\n")},
        AnswerCase{"version", {QStringLiteral("--version")}, 0, kVersionLine},
        AnswerCase{"versionShort", {QStringLiteral("-v")}, 0, kVersionLine},
        AnswerCase{"versionAfterQtOptions",
                   {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("-style"),
                    QStringLiteral("fusion"), QStringLiteral("-reverse"), QStringLiteral("--version")},
                   0, kVersionLine},
        AnswerCase{"helpAfterOurOptions",
                   {QStringLiteral("--data-dir=/nonexistent/velmo"), QStringLiteral("--config"),
                    QStringLiteral("/nonexistent/velmo.conf"), QStringLiteral("--help")},
                   0, QStringLiteral("Usage: velmo [options]\n")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CommandLineHelp, NamesEveryOption)
{
    const QTemporaryDir home;
    const ChildResult result =
        runToEnd(kProgram, {QStringLiteral("--help")}, isolatedEnvironment(home.path()), home.path());
    // A plain substring search: the layout of the help may change, but not the spelling of an
    // option or of its DIR or FILE placeholder.
    for (const QString &option : {QStringLiteral("--data-dir DIR"), QStringLiteral("--config FILE"),
                                  QStringLiteral("-h, --help"), QStringLiteral("-v, --version"),
                                  QStringLiteral("-platform"), QStringLiteral("-style")})
        EXPECT_TRUE(result.out.contains(option)) << option.toStdString() << " missing from\n" << result.out.toStdString();
}

// The reason is only the middle of the message; the test puts the program name before it and the
// hint after it.
struct RefusalCase {
    const char *name;
    QStringList arguments;
    QString reason;
};

class CommandLineRefusal : public ::testing::TestWithParam<RefusalCase> {};

// A mistake on the command line is refused with one line on standard error and
// exit code 2, whatever else the line asks for.
TEST_P(CommandLineRefusal, RefusesWithOneLineAndExitCodeTwo)
{
    const QTemporaryDir home;
    const ChildResult result = runToEnd(kProgram, GetParam().arguments, isolatedEnvironment(home.path()), home.path());
    ASSERT_TRUE(result.ended);
    EXPECT_FALSE(result.crashed);
    EXPECT_EQ(result.exitCode, 2);
    // Standard output stays empty even in unknownBeforeHelp, where --help is also given: the
    // mistake wins and no usage text is printed.
    EXPECT_EQ(result.out, QString());
    // The whole stream must match. For unknownShort that is "velmo: Unknown option 'x'. Try 'velmo
    // --help'." and a line break.
    EXPECT_EQ(result.err, QStringLiteral("velmo: %1 Try 'velmo --help'.\n").arg(GetParam().reason));
}

// An unknown option is reported without its dashes and without a value, so --server-url=x becomes
// 'server-url'. After a bare "--" everything is a plain argument, so --version is refused there,
// dashes included, instead of being answered.
INSTANTIATE_TEST_SUITE_P(
    Velmo, CommandLineRefusal,
    ::testing::Values(
        RefusalCase{"unknownLong", {QStringLiteral("--frobnicate")}, QStringLiteral("Unknown option 'frobnicate'.")},
        RefusalCase{"unknownShort", {QStringLiteral("-x")}, QStringLiteral("Unknown option 'x'.")},
        RefusalCase{"unknownBeforeHelp", {QStringLiteral("--verbose"), QStringLiteral("--help")},
                    QStringLiteral("Unknown option 'verbose'.")},
        RefusalCase{"unknownAmongQtOptions",
                    {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--server-url=x")},
                    QStringLiteral("Unknown option 'server-url'.")},
        RefusalCase{"missingValue", {QStringLiteral("--config")}, QStringLiteral("Missing value after '--config'.")},
        RefusalCase{"stray", {QStringLiteral("notes.txt")}, QStringLiteral("Unexpected argument 'notes.txt'.")},
        RefusalCase{"afterDoubleDash", {QStringLiteral("--"), QStringLiteral("--version")},
                    QStringLiteral("Unexpected argument '--version'.")}),
    [](const auto &info) { return std::string(info.param.name); });

// Qt's own options reach Qt: with no display at all, -platform offscreen is what
// lets the program come up and open its database.
TEST(CommandLineQtOptions, ReachTheApplication)
{
    const QTemporaryDir home;
    const QString dataDir = home.filePath(QStringLiteral("data"));
    // Made beforehand because opensItsDatabase() puts a file system watcher on this folder, and a
    // path that does not exist cannot be watched.
    ASSERT_TRUE(QDir().mkpath(dataDir));
    QString output;
    // The output, both streams merged, is printed only on failure, to show why the program did not
    // come up.
    EXPECT_TRUE(opensItsDatabase(kProgram,
                                 {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("-style"),
                                  QStringLiteral("fusion"), QStringLiteral("--data-dir"), dataDir},
                                 isolatedEnvironment(home.path()), dataDir, &output))
        << output.toStdString();
}

} // namespace
} // namespace velmo::test

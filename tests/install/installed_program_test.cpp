/*
 * Installs the build with cmake --install into a temporary prefix and examines the result: the
 * programs' version answers, the menu entry with its icons and metainfo, a real start, and the
 * list of installed files. The suite setup records the install's outcome in static members, and
 * SetUp() turns a failed install into a failure of the test about to run. Tests reach installed
 * files through the prefix, while programs they start get a temporary home outside it, so the
 * tests need no particular order.
 */
#include "child_process.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmo::test {
namespace {

// The build installed into a fresh temporary prefix once for all tests here.
class InstalledProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        prefix = new QTemporaryDir;
        // Stops before the install, so cmake is not handed the path of a directory that could not
        // be created.
        ASSERT_TRUE(prefix->isValid());
        const ChildResult install =
            runToEnd(QStringLiteral(VELMO_CMAKE),
                     {QStringLiteral("--install"), QStringLiteral(VELMO_BUILD_DIR), QStringLiteral("--prefix"),
                      prefix->path()},
                     QProcessEnvironment::systemEnvironment(), prefix->path());
        installOutput = install.out + install.err;
        // The exit code counts only for a process that ended by itself; a run that crashed or did
        // not end is a failed install whatever number it carries.
        installed = install.ended && !install.crashed && install.exitCode == 0;
    }
    static void TearDownTestSuite()
    {
        // Deleting the QTemporaryDir also removes the installed tree from disk.
        delete prefix;
        prefix = nullptr;
    }
    // A fatal failure here keeps the test body from running, so a broken install shows cmake's
    // output rather than a string of missing files.
    void SetUp() override { ASSERT_TRUE(installed) << installOutput.toStdString(); }

    // filePath() returns an absolute argument unchanged, so relative must not begin with a slash.
    static QString path(const QString &relative) { return QDir(prefix->path()).filePath(relative); }

    // The installed program run from a directory of its own, with only the prefix's
    // bin/ and the system's on PATH.
    static ChildResult runInstalled(const QString &program, const QStringList &arguments, const QString &home)
    {
        const QString bin = path(QStringLiteral("bin"));
        // The full path rules out a program of the same name elsewhere on PATH.
        return runToEnd(QDir(bin).filePath(program), arguments,
                        isolatedEnvironment(home, bin + QStringLiteral(":/usr/bin:/bin")), home);
    }

    // Static because GoogleTest builds a new fixture object for each test, while the install must
    // outlast them.
    static inline QTemporaryDir *prefix = nullptr;
    static inline bool installed = false;
    static inline QString installOutput;
};

// The [Desktop Entry] keys of a desktop file.
QMap<QString, QString> desktopEntry(const QString &file)
{
    QFile in(file);
    // An unreadable file gives an empty map, which then fails the caller's checks on its keys.
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QMap<QString, QString> keys;
    bool inEntry = false;
    for (const QString &line : QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'))) {
        // Any other group header ends the collecting, so an Exec in a later group cannot replace
        // the main one.
        if (line.startsWith(QLatin1Char('[')))
            inEntry = line == QLatin1String("[Desktop Entry]");
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Cuts at the first equals sign: "Exec=velmo --a=b" gives the key Exec and the value
        // "velmo --a=b". Lines with no key before the sign are skipped.
        if (inEntry && equals > 0)
            keys.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return keys;
}

QStringList programsBuilt()
{
    QStringList programs{QStringLiteral("velmo")};
    if (VELMO_SERVER_BUILT)
        programs << QStringLiteral("velmo-server");
    return programs;
}

TEST_F(InstalledProgram, EveryProgramAnswersItsVersionFromThePrefix)
{
    for (const QString &program : programsBuilt()) {
        const QTemporaryDir home;
        const ChildResult result = runInstalled(program, {QStringLiteral("--version")}, home.path());
        // Fatal, as the exit code and output of a program that did not end prove nothing.
        ASSERT_TRUE(result.ended) << program.toStdString();
        EXPECT_EQ(result.exitCode, 0) << program.toStdString() << ": " << result.err.toStdString();
        // Compares the whole of standard output, so an extra line fails as much as a wrong
        // version.
        EXPECT_EQ(result.out, program + QStringLiteral(" " VELMO_VERSION "\n"));
    }
}

// The menu entry starts an installed program and shows an installed icon, in
// every size the hicolor theme looks for and as SVG.
TEST_F(InstalledProgram, MenuEntryPointsIntoThePrefix)
{
    const QStringList entries = QDir(path(QStringLiteral("share/applications"))).entryList({QStringLiteral("*.desktop")});
    // Exactly one entry is required, and entries.first() below relies on the list not being empty.
    ASSERT_EQ(entries.size(), 1) << entries.join(QLatin1Char(' ')).toStdString();
    const QMap<QString, QString> entry = desktopEntry(path(QStringLiteral("share/applications/")) + entries.first());
    EXPECT_EQ(entry.value(QStringLiteral("Type")), QStringLiteral("Application"));
    // Only the first word names the program: "velmo %U" gives "velmo".
    const QString exec = entry.value(QStringLiteral("Exec")).split(QLatin1Char(' ')).value(0);
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("bin/")) + exec).isExecutable()) << exec.toStdString();

    const QString icon = entry.value(QStringLiteral("Icon"));
    // The icon name is part of the file names checked below, the metainfo file's included.
    ASSERT_FALSE(icon.isEmpty());
    const QString hicolor = QStringLiteral("share/icons/hicolor/");
    EXPECT_TRUE(QFileInfo::exists(path(hicolor + QStringLiteral("scalable/apps/") + icon + QStringLiteral(".svg"))));
    for (const int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
        // One arg() call fills both places: 48 gives "48x48/apps/".
        const QString png = path(hicolor + QStringLiteral("%1x%1/apps/").arg(size) + icon + QStringLiteral(".png"));
        EXPECT_TRUE(QFileInfo::exists(png)) << png.toStdString();
    }

    // The AppStream component launches this very entry.
    QFile metainfo(path(QStringLiteral("share/metainfo/")) + icon + QStringLiteral(".metainfo.xml"));
    ASSERT_TRUE(metainfo.open(QIODevice::ReadOnly)) << metainfo.fileName().toStdString();
    EXPECT_TRUE(QString::fromUtf8(metainfo.readAll())
                    .contains(QStringLiteral("<launchable type=\"desktop-id\">%1</launchable>").arg(entries.first())));
}

// The installed program comes up on its own: fonts and pictures are inside it.
TEST_F(InstalledProgram, StartsFromThePrefix)
{
    const QTemporaryDir home;
    const QString dataDir = QDir(home.path()).filePath(QStringLiteral("data"));
    ASSERT_TRUE(QDir().mkpath(dataDir));
    const QString bin = path(QStringLiteral("bin"));
    QString output;
    // The offscreen platform needs no display. EXPECT_TRUE evaluates the call before building its
    // message, so output is filled by the time it is printed.
    EXPECT_TRUE(opensItsDatabase(QDir(bin).filePath(QStringLiteral("velmo")),
                                 {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--data-dir"),
                                  dataDir},
                                 isolatedEnvironment(home.path(), bin + QStringLiteral(":/usr/bin:/bin")), dataDir,
                                 &output))
        << output.toStdString();
}

// Only programs, their settings and shared data: no libraries, headers or tests.
TEST_F(InstalledProgram, InstallsNothingElse)
{
    // The anchors make the pattern cover the whole relative path, and [^/]+ stays within one
    // directory level: share/icons/hicolor/48x48/apps/velmo.png passes, lib/libvelmo.a does not.
    // Only surplus files are found here, not absent ones.
    const QRegularExpression allowed(QStringLiteral(
        "^(bin/velmo|bin/velmo-server|share/applications/[^/]+\\.desktop|share/metainfo/[^/]+\\.metainfo\\.xml|"
        "share/icons/hicolor/[^/]+/apps/[^/]+\\.(png|svg)|etc/velmo/velmo-server\\.conf|"
        "lib/systemd/system/velmo-server\\.service)$"));
    // Hidden files are listed too, but directories are not, so an empty one goes unnoticed.
    QDirIterator it(prefix->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = QDir(prefix->path()).relativeFilePath(it.next());
        EXPECT_TRUE(allowed.match(relative).hasMatch()) << relative.toStdString();
    }
}

} // namespace
} // namespace velmo::test

/*
 * Runs a program as a separate process in an environment built from nothing, and reports how it
 * fared. One runner waits for the child to end and collects its exit code and both streams; the
 * other watches a folder until a database file appears and then ends the child. Both kill a child
 * that outlasts the time limit and wait for it, so that it does not outlive the call.
 */
#include "child_process.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QProcess>
#include <QTimer>

namespace velmo::test {

namespace {

// Two minutes. opensItsDatabase() applies it twice, to the wait for the database and to the
// shutdown, so that call can last about 240 s.
constexpr int kGiveUpMs = 120000;

} // namespace

QProcessEnvironment isolatedEnvironment(const QString &home, const QString &path)
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), path);
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/.run"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    // The only folder made here; the command-line tests count on finding .run and nothing else in
    // an untouched home.
    QDir(home).mkpath(QStringLiteral(".run"));
    // Mode 0700, which the XDG specification demands of the runtime directory.
    QFile::setPermissions(home + QStringLiteral("/.run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                             QFileDevice::ExeOwner);
    const QProcessEnvironment parent = QProcessEnvironment::systemEnvironment();
    // Passed on so that an instrumented program keeps the options of the test run; one the parent
    // lacks stays unset.
    for (const QString &sanitizer : {QStringLiteral("ASAN_OPTIONS"), QStringLiteral("UBSAN_OPTIONS"),
                                     QStringLiteral("LSAN_OPTIONS")}) {
        if (parent.contains(sanitizer))
            environment.insert(sanitizer, parent.value(sanitizer));
    }
    return environment;
}

ChildResult runToEnd(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
                     const QString &workingDir)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(workingDir);
    process.start(program, arguments);
    ChildResult result;
    result.ended = process.waitForFinished(kGiveUpMs);
    // Also reached when the program could not be started, as waitForFinished() returns false then
    // too.
    if (!result.ended) {
        process.kill();
        process.waitForFinished();
    }
    result.crashed = process.exitStatus() == QProcess::CrashExit;
    result.exitCode = process.exitCode();
    result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.err = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

bool opensItsDatabase(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
                      const QString &dataDir, QString *output)
{
    const QString database = QDir(dataDir).filePath(QStringLiteral("velmo.db"));
    QEventLoop loop;
    QFileSystemWatcher watcher({dataDir});
    // The signal reports any change in the folder, hence the check for the file itself.
    QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, &loop, [&loop, &database] {
        if (QFileInfo::exists(database))
            loop.quit();
    });
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(dataDir);
    process.setProcessChannelMode(QProcess::MergedChannels);
    // A child that exits or fails to start ends the wait at once instead of using up the limit.
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, &loop, &QEventLoop::quit);
    process.start(program, arguments);
    giveUp.start(kGiveUpMs);
    if (!QFileInfo::exists(database))
        loop.exec();
    // Taken before terminate(), as the child must still be running: a file left by one that died
    // does not count.
    const bool opened = QFileInfo::exists(database) && process.state() == QProcess::Running;
    process.terminate();
    if (!process.waitForFinished(kGiveUpMs)) {
        process.kill();
        process.waitForFinished();
    }
    *output = QString::fromLocal8Bit(process.readAll());
    return opened;
}

} // namespace velmo::test

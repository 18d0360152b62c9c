// Two programs on one data folder, as two real processes: the second says that
// the first is running and goes no further; the lock a killed program leaves
// behind is taken over by the next start.

#include "child_process.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileSystemWatcher>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace velmo::test {
namespace {

constexpr int kGiveUpMs = 120000;
const QString kProgram = QStringLiteral(VELMO_PROGRAM);

class DataFolderLock : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        dataDir = home.filePath(QStringLiteral("data"));
        ASSERT_TRUE(QDir().mkpath(dataDir));
        environment = isolatedEnvironment(home.path());
    }
    void TearDown() override
    {
        for (QProcess *process : {&first, &second, &third}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished();
            }
        }
    }

    void start(QProcess &process)
    {
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(home.path());
        process.start(kProgram, {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--data-dir"),
                                 dataDir});
        ASSERT_TRUE(process.waitForStarted(kGiveUpMs));
    }

    // The pid the lock file names ("" when there is none).
    QString lockOwner() const
    {
        QFile lock(QDir(dataDir).filePath(QStringLiteral("velmo.lock")));
        if (!lock.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(lock.readLine().trimmed());
    }

    // Waits, following the data folder's changes and the process's output, until
    // done() holds or the process has ended.
    bool waitFor(QProcess &process, const std::function<bool()> &done)
    {
        QEventLoop loop;
        QFileSystemWatcher watcher({dataDir});
        const auto check = [&] {
            if (done() || process.state() == QProcess::NotRunning)
                loop.quit();
        };
        QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, &loop, check);
        QObject::connect(&process, &QProcess::readyReadStandardError, &loop, check);
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer giveUp;
        giveUp.setSingleShot(true);
        QObject::connect(&giveUp, &QTimer::timeout, &loop, &QEventLoop::quit);
        giveUp.start(kGiveUpMs);
        if (!done())
            loop.exec();
        return done();
    }

    QTemporaryDir home;
    QString dataDir;
    QProcessEnvironment environment;
    QProcess first;
    QProcess second;
    QProcess third;
};

TEST_F(DataFolderLock, SecondProgramSaysSoAndTheLockOfAKilledOneIsTakenOver)
{
    start(first);
    const QString firstPid = QString::number(first.processId());
    ASSERT_TRUE(waitFor(first, [&] {
        return lockOwner() == firstPid && QFile::exists(QDir(dataDir).filePath(QStringLiteral("velmo.db")));
    })) << first.readAllStandardError().toStdString();

    start(second);
    QByteArray told;
    ASSERT_TRUE(waitFor(second, [&] {
        told += second.readAllStandardError();
        return told.contains('\n');
    }));
    EXPECT_EQ(told, QByteArray("Velmo is already running with this data folder\n"));
    // The second program waits in its message box; the first runs on and keeps its lock.
    EXPECT_EQ(second.state(), QProcess::Running);
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_EQ(lockOwner(), firstPid);
    second.kill();
    second.waitForFinished();

    // Killed, the first program leaves its lock file behind.
    first.kill();
    ASSERT_TRUE(first.waitForFinished(kGiveUpMs));
    EXPECT_EQ(lockOwner(), firstPid);

    start(third);
    const QString thirdPid = QString::number(third.processId());
    EXPECT_TRUE(waitFor(third, [&] { return lockOwner() == thirdPid; }))
        << third.readAllStandardError().toStdString();
    EXPECT_EQ(third.state(), QProcess::Running);
}

} // namespace
} // namespace velmo::test

// The data directory on this machine: the user's alone, and one program at a time.

#include "config/deployment_settings.h"
#include "platform/backend.h"
#include "platform/data_directory_lock.h"
#include "support/test_support.h"
#include "values/platform_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace velmo;

namespace {

mode_t modeOf(const QString &path)
{
    struct stat info {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info.st_mode & 07777;
}

class DataDirectory : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        locations.dataDir = home.filePath(QStringLiteral("share/velmo"));
        locations.cacheDir = home.filePath(QStringLiteral("cache"));
        m_umask = ::umask(022);
    }
    void TearDown() override { ::umask(m_umask); }

    Backend open() { return test::runTask(openBackend(DeploymentSettings{}, locations)); }

    QTemporaryDir home;
    DataLocations locations;

private:
    mode_t m_umask = 022;
};

TEST_F(DataDirectory, NewDirectoryDatabaseAndLogAreTheOwnersAlone)
{
    Backend backend = open();
    EXPECT_EQ(modeOf(locations.dataDir), mode_t(0700));
    EXPECT_EQ(modeOf(locations.filesDir()), mode_t(0700));
    EXPECT_EQ(modeOf(locations.databasePath()), mode_t(0600));
    // The write-ahead log exists while the database is open.
    ASSERT_TRUE(QFile::exists(locations.databasePath() + QStringLiteral("-wal")));
    EXPECT_EQ(modeOf(locations.databasePath() + QStringLiteral("-wal")), mode_t(0600));
    EXPECT_EQ(modeOf(locations.databasePath() + QStringLiteral("-shm")), mode_t(0600));
}

// What an earlier version left open to every local user is closed at the next start.
TEST_F(DataDirectory, ExistingOpenDirectoryIsTightenedAtStart)
{
    {
        Backend first = open();
    }
    const auto open0755 = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                          QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                          QFileDevice::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(locations.dataDir, open0755));
    ASSERT_TRUE(QFile::setPermissions(locations.databasePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                    QFileDevice::ReadGroup | QFileDevice::ReadOther));
    Backend again = open();
    EXPECT_EQ(modeOf(locations.dataDir), mode_t(0700));
    EXPECT_EQ(modeOf(locations.databasePath()), mode_t(0600));
    EXPECT_EQ(modeOf(locations.databasePath() + QStringLiteral("-wal")), mode_t(0600));
}

TEST_F(DataDirectory, SecondBackendOnTheDirectoryIsRefusedUntilTheFirstEnds)
{
    std::optional<Backend> first = open();
    EXPECT_TRUE(QFile::exists(DataDirectoryLock::lockFilePath(locations.dataDir)));
    try {
        open();
        ADD_FAILURE() << "two backends opened one data directory";
    } catch (const PlatformError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Velmo is already running with this data folder"));
        EXPECT_EQ(e.code(), DataDirectoryLock::AlreadyRunningCode);
    }
    first.reset();
    EXPECT_FALSE(QFile::exists(DataDirectoryLock::lockFilePath(locations.dataDir)));
    Backend second = open();
    EXPECT_NE(second.store, nullptr);
}

// A lock left by a program that no longer runs is taken over.
TEST_F(DataDirectory, LockOfAnEndedProgramIsTakenOver)
{
    ASSERT_TRUE(QDir().mkpath(locations.dataDir));
    QFile stale(DataDirectoryLock::lockFilePath(locations.dataDir));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    // The format QLockFile writes: pid, application name, host name; no process has pid 2^22+1.
    stale.write("4194305\nvelmo\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    stale.close();
    Backend backend = open();
    EXPECT_NE(backend.store, nullptr);
}

} // namespace

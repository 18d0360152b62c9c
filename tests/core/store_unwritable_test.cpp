// A database file the program cannot write is refused when it is opened,
// before anything is shown as saved, and left exactly as it was.

#include "store/sqlite_database.h"
#include "support/store_faults.h"
#include "support/test_support.h"
#include "values/platform_error.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace velmo;

namespace {

constexpr int kGiveUpMs = 120000;

QByteArray digestOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

class UnwritableDatabase : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        database = dir.filePath(QStringLiteral("velmo.db"));
        // A database with its schema, closed again: what an earlier run leaves.
        test::runTask(SqliteDatabase::open(database));
        ASSERT_FALSE(QFile::exists(database + QStringLiteral("-wal")));
    }

    QTemporaryDir dir;
    QString database;
};

TEST_F(UnwritableDatabase, ImmutableFileIsRefusedAtOpening)
{
    const QByteArray before = digestOf(database);
    test::ImmutableFile immutable(database);
    if (!immutable.isSet())
        GTEST_SKIP() << "the immutable flag cannot be set here";
    try {
        test::runTask(SqliteDatabase::open(database));
        ADD_FAILURE() << "an immutable database was opened for writing";
    } catch (const PlatformError &e) {
        EXPECT_EQ(e.kind(), PlatformError::Kind::Permission);
        EXPECT_TRUE(e.message().contains(QStringLiteral("cannot be written"))) << e.message().toStdString();
    }
    EXPECT_EQ(digestOf(database), before);
}

// Permission bits hold for every user but root, so the file is opened by a user
// other than root: the test itself when it is not root, else a child process
// run as "nobody" that opens the database and writes to it.
TEST_F(UnwritableDatabase, ReadOnlyFileIsRefusedAtOpening)
{
    const QByteArray before = digestOf(database);
    ASSERT_TRUE(QFile::setPermissions(database, QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                                    QFileDevice::ReadOther));
    if (::geteuid() != 0) {
        try {
            test::runTask(SqliteDatabase::open(database));
            ADD_FAILURE() << "a read-only database was opened for writing";
        } catch (const PlatformError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("cannot be written"))) << e.message().toStdString();
        }
        EXPECT_EQ(digestOf(database), before);
        return;
    }
    const QString runuser = QStandardPaths::findExecutable(QStringLiteral("runuser"), {QStringLiteral("/usr/sbin"),
                                                                                       QStringLiteral("/sbin")});
    if (runuser.isEmpty())
        GTEST_SKIP() << "runuser is missing";
    // The directory belongs to nobody (it may add its journal files there); the file stays read-only.
    ASSERT_EQ(::chown(QFile::encodeName(dir.path()).constData(), 65534, 65534), 0);
    ASSERT_EQ(::chown(QFile::encodeName(database).constData(), 65534, 65534), 0);
    QProcess writer;
    writer.start(runuser, {QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"),
                           QStringLiteral(VELMO_STORE_WRITER), database});
    ASSERT_TRUE(writer.waitForFinished(kGiveUpMs));
    const QString out = QString::fromLocal8Bit(writer.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(writer.readAllStandardError());
    EXPECT_EQ(writer.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("cannot be written"))) << err.toStdString();
    // Not one write was acknowledged.
    EXPECT_EQ(out, QString());
    EXPECT_EQ(digestOf(database), before);
}

} // namespace

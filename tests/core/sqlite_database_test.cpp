/*
 * Tests opening a SQLite database and running work on its connection. A callable given to run()
 * receives the raw handle, and its result or exception comes back through the task that runTask
 * completes. Each test opens its own file in a temporary directory.
 */
#include "store/sqlite_database.h"
#include "support/test_support.h"
#include <sqlite3.h>
#include <QTemporaryDir>
using namespace velmo;
TEST(SqliteDatabase, RunsOnWorkerAndRethrows)
{
    QTemporaryDir dir;
    // The directory "a" does not exist yet, so open() has to create it.
    auto db = test::runTask(SqliteDatabase::open(dir.filePath(QStringLiteral("a/velmo.db"))));
    const int n = test::runTask(db->run([](sqlite3 *c) { SqliteDatabase::exec(c, "CREATE TABLE t(x)"); return 7; }));
    EXPECT_EQ(n, 7);
    EXPECT_THROW(test::runTask(db->run([](sqlite3 *c) { SqliteDatabase::exec(c, "BOGUS"); })), PlatformError);
}
TEST(SqliteDatabase, RefusesAFileThatIsNotADatabase)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("bad.db")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    // Closing flushes the bytes to disk before open() reads them.
    f.close();
    EXPECT_THROW(test::runTask(SqliteDatabase::open(f.fileName())), PlatformError);
}

namespace {
// The text of the one-row, one-column result of sql.
QCoro::Task<QString> pragma(std::shared_ptr<SqliteDatabase> db, const char *sql)
{
    auto read = [sql](sqlite3 *c) {
        sqlite3_stmt *st = nullptr;
        SqliteDatabase::check(c, sqlite3_prepare_v2(c, sql, -1, &st, nullptr), "prepare");
        QString out;
        // The text is copied into a QString here because the pointer SQLite returns is invalid
        // once the statement is finalized.
        if (sqlite3_step(st) == SQLITE_ROW)
            out = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        return out;
    };
    auto task = db->run(read);
    co_return co_await task;
}
} // namespace

TEST(SqliteDatabase, OpensInWalModeWithNormalSync)
{
    QTemporaryDir dir;
    auto db = test::runTask(SqliteDatabase::open(dir.filePath(QStringLiteral("velmo.db"))));
    EXPECT_EQ(test::runTask(pragma(db, "PRAGMA journal_mode")), QStringLiteral("wal"));
    EXPECT_EQ(test::runTask(pragma(db, "PRAGMA synchronous")), QStringLiteral("1")); // NORMAL
    EXPECT_EQ(test::runTask(pragma(db, "PRAGMA foreign_keys")), QStringLiteral("1"));
}
TEST(SqliteDatabase, CachesStatementsPerSqlAndRefusesBadSql)
{
    QTemporaryDir dir;
    auto db = test::runTask(SqliteDatabase::open(dir.filePath(QStringLiteral("velmo.db"))));
    SqliteDatabase *raw = db.get();
    // The same SQL must give the same statement pointer and different SQL another one. The
    // comparison runs inside run(), where the connection is used.
    const bool same = test::runTask(db->run([raw](sqlite3 *) {
        return raw->cachedStatement("SELECT 1") == raw->cachedStatement("SELECT 1")
               && raw->cachedStatement("SELECT 1") != raw->cachedStatement("SELECT 2");
    }));
    EXPECT_TRUE(same);
    EXPECT_THROW(test::runTask(db->run([raw](sqlite3 *) { raw->cachedStatement("SELEC nonsense"); })), PlatformError);
}

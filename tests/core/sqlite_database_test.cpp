#include "store/sqlite_database.h"
#include "support/test_support.h"
#include <sqlite3.h>
#include <QTemporaryDir>
using namespace velmo;
TEST(SqliteDatabase, RunsOnWorkerAndRethrows)
{
    QTemporaryDir dir;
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
    f.close();
    EXPECT_THROW(test::runTask(SqliteDatabase::open(f.fileName())), PlatformError);
}

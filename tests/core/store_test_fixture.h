#pragma once

#include "store/sqlite_database.h"
#include "store/sqlite_document_store.h"
#include "support/test_support.h"

#include <QTemporaryDir>

#include <memory>

namespace velmo::test {

// A fresh database file in a temporary directory and the store on top of it.
struct StoreHarness {
    StoreHarness()
    {
        EXPECT_TRUE(dir.isValid());
        database = runTask(SqliteDatabase::open(dir.filePath(QStringLiteral("velmo.db"))));
        store = std::make_shared<SqliteDocumentStore>(database);
    }

    QString databasePath() const { return dir.filePath(QStringLiteral("velmo.db")); }

    QTemporaryDir dir;
    std::shared_ptr<SqliteDatabase> database;
    std::shared_ptr<SqliteDocumentStore> store;
};

// The store's contract holds for every backend. A suite instantiated under the
// name "Server" (INSTANTIATE_TEST_SUITE_P(Server, ...)) runs against a team
// server on PostgreSQL, signed in as "u1", starting from no documents; every
// other suite runs against the embedded store.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override;

    StoreHarness harness;
    std::shared_ptr<DocumentStore> store = harness.store;
};

} // namespace velmo::test

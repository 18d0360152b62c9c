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

class StoreTest : public ::testing::Test {
protected:
    StoreHarness harness;
    std::shared_ptr<SqliteDocumentStore> &store = harness.store;
};

} // namespace velmo::test

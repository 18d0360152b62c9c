#include "store/write_queue.h"

#include "store/sqlite_database.h"
#include "store/sqlite_statement.h"

#include <sqlite3.h>

namespace velmo {

namespace {

void begin(SqliteDatabase &database, sqlite3 *db)
{
    // IMMEDIATE takes the write lock up front, so a read-modify-write never has
    // to upgrade its lock half-way.
    SqliteStatement(database, db, "BEGIN IMMEDIATE").run();
}

void commit(SqliteDatabase &database, sqlite3 *db)
{
    SqliteStatement(database, db, "COMMIT").run();
}

void rollbackIfOpen(SqliteDatabase &database, sqlite3 *db)
{
    if (sqlite3_get_autocommit(db))
        return; // SQLite already rolled back (or nothing was begun)
    try {
        SqliteStatement(database, db, "ROLLBACK").run();
    } catch (const PlatformError &) {
        // Nothing more can be done; the connection is back in autocommit once
        // SQLite has given up the transaction.
    }
}

} // namespace

std::shared_ptr<WriteQueue::Entry> WriteQueue::push(Apply apply, bool needsTransaction)
{
    auto entry = std::make_shared<Entry>();
    entry->apply = std::move(apply);
    entry->needsTransaction = needsTransaction;
    std::lock_guard lock(m_mutex);
    m_pending.push_back(entry);
    return entry;
}

std::vector<std::shared_ptr<WriteQueue::Entry>> WriteQueue::takeGroup()
{
    std::lock_guard lock(m_mutex);
    std::vector<std::shared_ptr<Entry>> group;
    const std::size_t n = std::min(m_pending.size(), kMaxGroup);
    group.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        group.push_back(std::move(m_pending.front()));
        m_pending.pop_front();
    }
    return group;
}

void WriteQueue::drain(SqliteDatabase &database, sqlite3 *db)
{
    for (;;) {
        const std::vector<std::shared_ptr<Entry>> group = takeGroup();
        if (group.empty())
            return;
        if (group.size() == 1)
            applyAlone(database, db, *group.front());
        else
            applyGroup(database, db, group);
    }
}

void WriteQueue::applyGroup(SqliteDatabase &database, sqlite3 *db, const std::vector<std::shared_ptr<Entry>> &group)
{
    try {
        begin(database, db);
        for (const auto &entry : group)
            entry->apply(database, db);
        commit(database, db);
    } catch (...) {
        rollbackIfOpen(database, db);
        // Every write of the group gets its own outcome.
        for (const auto &entry : group)
            applyAlone(database, db, *entry);
        return;
    }
    for (const auto &entry : group)
        entry->applied = true;
}

void WriteQueue::applyAlone(SqliteDatabase &database, sqlite3 *db, Entry &entry)
{
    try {
        if (entry.needsTransaction)
            begin(database, db);
        entry.apply(database, db);
        if (entry.needsTransaction)
            commit(database, db);
        entry.applied = true;
    } catch (...) {
        rollbackIfOpen(database, db);
        entry.error = std::current_exception();
    }
}

} // namespace velmo

#pragma once

#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

struct sqlite3;

namespace velmo {

class SqliteDatabase;

// Writes waiting for the database worker. Callers push a write and then queue a
// worker task that drains the queue; whichever task gets there first applies
// every write waiting at that moment, in call order, inside one transaction, so
// a burst of writes costs one commit instead of one each. Every write keeps its
// own outcome: when one of a group fails, the group is rolled back and each of
// its writes is applied again alone, in order, each in its own transaction.
//
// A write counts as done only after its transaction committed.
class WriteQueue {
public:
    using Apply = std::function<void(SqliteDatabase &, sqlite3 *)>;

    struct Entry {
        Apply apply;
        // False for a write of one statement, which SQLite applies atomically
        // on its own when it runs alone.
        bool needsTransaction = true;
        std::exception_ptr error;
        bool applied = false;
    };

    // Most writes committed together.
    static constexpr std::size_t kMaxGroup = 512;

    // Any thread.
    std::shared_ptr<Entry> push(Apply apply, bool needsTransaction);

    // Worker only: applies every waiting write. Never throws; failures are kept
    // in the entries.
    void drain(SqliteDatabase &database, sqlite3 *db);

private:
    std::vector<std::shared_ptr<Entry>> takeGroup();
    void applyGroup(SqliteDatabase &database, sqlite3 *db, const std::vector<std::shared_ptr<Entry>> &group);
    void applyAlone(SqliteDatabase &database, sqlite3 *db, Entry &entry);

    std::mutex m_mutex;
    std::deque<std::shared_ptr<Entry>> m_pending;
};

} // namespace velmo

#pragma once

#include "values/platform_error.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QString>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

struct sqlite3;

namespace velmo {

// One SQLite database file and the one worker thread that owns its connection.
// Every statement runs on that thread, in the order the calls were made; the
// calling (UI) thread only awaits the result.
class SqliteDatabase : public std::enable_shared_from_this<SqliteDatabase> {
public:
    ~SqliteDatabase();

    // Opens (creating when missing) the database: WAL, synchronous=FULL,
    // foreign keys on, and the schema of documents and accounts.
    // Throws PlatformError(Internal) when the file cannot be opened or read.
    static QCoro::Task<std::shared_ptr<SqliteDatabase>> open(QString path);

    // Runs fn(sqlite3 *) on the worker thread and returns its result. An
    // exception thrown by fn is rethrown to the awaiting caller.
    template<typename Fn>
    auto run(Fn fn) -> QCoro::Task<std::invoke_result_t<Fn, sqlite3 *>>
    {
        using R = std::invoke_result_t<Fn, sqlite3 *>;
        auto self = shared_from_this();
        auto outcome = std::make_shared<Outcome<R>>();
        // Named, not a temporary: g++ 12 mishandles temporaries inside co_await.
        QFuture<void> done = QtConcurrent::run(m_pool.get(), [self, fn, outcome]() mutable {
            try {
                if constexpr (std::is_void_v<R>)
                    fn(self->m_db);
                else
                    outcome->value.emplace(fn(self->m_db));
            } catch (...) {
                outcome->error = std::current_exception();
            }
        });
        co_await done;
        if (outcome->error)
            std::rethrow_exception(outcome->error);
        if constexpr (!std::is_void_v<R>)
            co_return std::move(*outcome->value);
    }

    QString path() const { return m_path; }

    // Throws PlatformError(Internal) naming the failed step and SQLite's message.
    static void check(sqlite3 *db, int rc, const char *what);
    // Runs SQL that returns no rows.
    static void exec(sqlite3 *db, const char *sql);

private:
    template<typename R>
    struct Outcome {
        std::optional<std::conditional_t<std::is_void_v<R>, char, R>> value;
        std::exception_ptr error;
    };

    SqliteDatabase() = default;
    void openOnWorker();

    QString m_path;
    sqlite3 *m_db = nullptr;
    std::unique_ptr<QThreadPool> m_pool;
};

} // namespace velmo

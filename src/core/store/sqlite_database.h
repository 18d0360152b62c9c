#pragma once

#include "values/platform_error.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QFutureWatcher>
#include <QString>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace velmo {

// One SQLite database file and the one worker thread that owns its connection.
// Every statement runs on that thread, in the order the calls were made; the
// calling (UI) thread only awaits the result.
class SqliteDatabase : public std::enable_shared_from_this<SqliteDatabase> {
public:
    ~SqliteDatabase();

    // Opens (creating when missing) the database: WAL, synchronous=NORMAL,
    // foreign keys on, and the schema of documents and accounts.
    //
    // WAL with synchronous=NORMAL: a commit is appended to the write-ahead log
    // before the call returns, so a write that was acknowledged survives the
    // process being killed at any moment; only a power cut or kernel crash may
    // take back the last commits since the previous checkpoint, and the file
    // stays consistent either way. FULL would add an fsync to every commit
    // (milliseconds each on common disks) for the power-cut case only.
    // Throws PlatformError(Internal) when the file cannot be opened or read.
    static QCoro::Task<std::shared_ptr<SqliteDatabase>> open(QString path);

    // Runs fn(sqlite3 *) on the worker thread and returns its result. An
    // exception thrown by fn is rethrown to the awaiting caller.
    template<typename Fn>
    auto run(Fn fn) -> QCoro::Task<std::invoke_result_t<Fn, sqlite3 *>>
    {
        using R = std::invoke_result_t<Fn, sqlite3 *>;
        // The coroutine frame keeps the database alive until the result is back on
        // the caller's thread. The worker task holds a plain pointer: the last
        // reference must never be dropped on the worker, whose destructor waits
        // for the worker to finish.
        auto self = shared_from_this();
        SqliteDatabase *raw = this;
        auto outcome = std::make_shared<Outcome<R>>();
        // Named, not a temporary: g++ 12 mishandles temporaries inside co_await.
        QFuture<void> done = QtConcurrent::run(m_pool.get(), [raw, fn, outcome]() mutable {
            try {
                if constexpr (std::is_void_v<R>)
                    fn(raw->m_db);
                else
                    outcome->value.emplace(fn(raw->m_db));
            } catch (...) {
                outcome->error = std::current_exception();
            }
        });
        ResumeFromEventLoop finished{done};
        co_await finished;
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

    // Worker only: the prepared statement for sql, prepared on first use and kept
    // until the connection closes. Hand it back reset (SqliteStatement does).
    // Throws PlatformError(Internal) when the SQL does not prepare.
    sqlite3_stmt *cachedStatement(const char *sql);

private:
    // Awaits the worker's step and resumes from the event loop even when the step
    // has finished already: a statement's outcome never arrives on the stack of
    // the call that started it, so a caller that starts a write and then tells the
    // person so is never overtaken by that write's failure.
    struct ResumeFromEventLoop {
        QFuture<void> future;

        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> awaiting)
        {
            auto *watcher = new QFutureWatcher<void>();
            QObject::connect(watcher, &QFutureWatcherBase::finished, [watcher, awaiting]() {
                watcher->deleteLater();
                awaiting.resume();
            });
            watcher->setFuture(future);
        }
        void await_resume() const noexcept {}
    };

    template<typename R>
    struct Outcome {
        std::optional<std::conditional_t<std::is_void_v<R>, char, R>> value;
        std::exception_ptr error;
    };

    SqliteDatabase() = default;
    void openOnWorker();

    QString m_path;
    sqlite3 *m_db = nullptr;
    // Touched only on the worker.
    std::unordered_map<std::string, sqlite3_stmt *> m_statements;
    std::unique_ptr<QThreadPool> m_pool;
};

} // namespace velmo

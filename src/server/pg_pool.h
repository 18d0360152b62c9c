#pragma once

#include "pg_connection.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace velmo::server {

// A few connections shared by the request threads. A connection is opened when
// first needed; one that the database dropped (a restart, a network cut) is
// thrown away when handed back and replaced by a fresh one on the next use, so
// the server reconnects by itself. Nobody waits long for a connection: a wait
// past acquireTimeout answers 503, so that a few slow requests never stall
// every other one.
class PgPool {
public:
    static constexpr std::chrono::milliseconds kDefaultAcquireTimeout{3000};

    PgPool(std::string conninfo, int size, std::chrono::milliseconds acquireTimeout = kDefaultAcquireTimeout);

    // One borrowed connection; handed back when this goes out of scope.
    class Lease {
    public:
        Lease(PgPool *pool, std::unique_ptr<PgConnection> connection)
            : m_pool(pool), m_connection(std::move(connection))
        {
        }
        ~Lease();
        Lease(Lease &&other) noexcept
            : m_pool(std::exchange(other.m_pool, nullptr)), m_connection(std::move(other.m_connection))
        {
        }
        Lease(const Lease &) = delete;
        Lease &operator=(const Lease &) = delete;

        PgConnection &operator*() { return *m_connection; }
        PgConnection *operator->() { return m_connection.get(); }
        // Drops this connection and opens a new one.
        void reopen();

    private:
        PgPool *m_pool;
        std::unique_ptr<PgConnection> m_connection;
    };

    // Waits for a free connection, at most acquireTimeout. Throws ApiError(503)
    // when none came free in time or none can be opened.
    Lease acquire();

    // Runs fn(PgConnection &) inside one transaction and commits; rolls back
    // when fn throws. A connection found dead at BEGIN (nothing sent yet) is
    // replaced once. A lost connection becomes ApiError(503).
    template<typename Fn>
    auto inTransaction(Fn fn) -> decltype(fn(std::declval<PgConnection &>()));

    // Runs fn(PgConnection &) outside a transaction: for reads only. A
    // connection the database dropped since its last use is replaced and fn
    // runs again (a read changes nothing). A lost connection becomes ApiError(503).
    template<typename Fn>
    auto read(Fn fn) -> decltype(fn(std::declval<PgConnection &>()));

    // BEGIN on the lease, replacing a connection found dead once.
    void begin(Lease &lease);

private:
    std::unique_ptr<PgConnection> open();
    void giveBack(std::unique_ptr<PgConnection> connection);
    [[noreturn]] static void unavailable(const PgError &error);

    const std::string m_conninfo;
    const std::chrono::milliseconds m_acquireTimeout;
    std::mutex m_mutex;
    std::condition_variable m_free;
    std::vector<std::unique_ptr<PgConnection>> m_idle;
    int m_available; // connections not lent out (idle or not opened yet)
};

template<typename Fn>
auto PgPool::inTransaction(Fn fn) -> decltype(fn(std::declval<PgConnection &>()))
{
    Lease lease = acquire();
    begin(lease);
    try {
        if constexpr (std::is_void_v<decltype(fn(*lease))>) {
            fn(*lease);
            lease->exec("COMMIT");
        } else {
            auto result = fn(*lease);
            lease->exec("COMMIT");
            return result;
        }
    } catch (const PgError &error) {
        if (lease->isOpen())
            lease->execQuietly("ROLLBACK");
        if (error.connectionLost())
            unavailable(error);
        throw;
    } catch (...) {
        if (lease->isOpen())
            lease->execQuietly("ROLLBACK");
        throw;
    }
}

template<typename Fn>
auto PgPool::read(Fn fn) -> decltype(fn(std::declval<PgConnection &>()))
{
    Lease lease = acquire();
    for (int attempt = 0;; ++attempt) {
        try {
            return fn(*lease);
        } catch (const PgError &error) {
            if (!error.connectionLost())
                throw;
            if (attempt > 0)
                unavailable(error);
        }
        lease.reopen();
    }
}

} // namespace velmo::server

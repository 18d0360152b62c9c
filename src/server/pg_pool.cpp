/*
 * Lends out database connections and turns an unreachable database into ApiError. m_available
 * counts the places left and m_idle holds the open connections nobody is using, both guarded by
 * m_mutex. acquire() takes a place and then reuses or opens a connection; the Lease's destructor
 * returns both through giveBack(), which wakes one waiter.
 */
#include "pg_pool.h"

#include "api_error.h"

#include <QDebug>

namespace velmo::server {

// At least one place, since with none every acquire() would time out.
PgPool::PgPool(std::string conninfo, int size, std::chrono::milliseconds acquireTimeout)
    : m_conninfo(std::move(conninfo)), m_acquireTimeout(acquireTimeout), m_available(std::max(size, 1))
{
}

PgPool::Lease::~Lease()
{
    // A moved-from lease has no pool, so each place is returned only once.
    if (m_pool)
        m_pool->giveBack(std::move(m_connection));
}

void PgPool::Lease::reopen()
{
    // The old connection closes before the new one opens, so a lease never holds two. If open()
    // throws, the lease is left empty and still returns its place.
    m_connection.reset();
    m_connection = m_pool->open();
}

std::unique_ptr<PgConnection> PgPool::open()
{
    try {
        return std::make_unique<PgConnection>(m_conninfo);
    } catch (const PgError &error) {
        unavailable(error);
    }
}

void PgPool::unavailable(const PgError &error)
{
    qWarning().noquote() << "database:" << QString::fromUtf8(error.what()).trimmed();
    throw ApiError::unavailable(QStringLiteral("The database cannot be reached"));
}

PgPool::Lease PgPool::acquire()
{
    std::unique_ptr<PgConnection> connection;
    {
        std::unique_lock lock(m_mutex);
        if (!m_free.wait_for(lock, m_acquireTimeout, [this] { return m_available > 0; }))
            throw ApiError::unavailable(QStringLiteral("The server is busy: no database connection came free in time"));
        --m_available;
        if (!m_idle.empty()) {
            connection = std::move(m_idle.back());
            m_idle.pop_back();
        }
    }
    // Opened after the lock is released, so a slow connect does not hold up threads that take or
    // return other connections.
    if (!connection) {
        try {
            connection = open();
        } catch (...) {
            // No Lease exists yet to return the place taken above; without this the pool would
            // shrink with every failed connect.
            giveBack(nullptr);
            throw;
        }
    }
    return Lease(this, std::move(connection));
}

void PgPool::giveBack(std::unique_ptr<PgConnection> connection)
{
    // A connection left inside a transaction or dropped by the server is not reused.
    if (connection && (!connection->isOpen() || connection->inTransaction()))
        connection.reset();
    {
        std::lock_guard lock(m_mutex);
        if (connection)
            m_idle.push_back(std::move(connection));
        ++m_available;
    }
    m_free.notify_one();
}

void PgPool::begin(Lease &lease)
{
    try {
        lease->exec("BEGIN");
        return;
    } catch (const PgError &error) {
        if (!error.connectionLost())
            throw;
    }
    // The idle connection died since its last use (the database restarted):
    // nothing of this transaction was sent, so a fresh connection starts it.
    lease.reopen();
    try {
        lease->exec("BEGIN");
    } catch (const PgError &error) {
        unavailable(error);
    }
}

} // namespace velmo::server

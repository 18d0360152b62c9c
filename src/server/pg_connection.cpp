/*
 * Wraps libpq so that its results and connections are freed by destructors and its failures arrive
 * as PgError. PgParams collects parameters in four parallel vectors, exec() passes them to
 * PQexecParams, and the PgResult it returns owns the rows. Rows come back in binary, so the
 * readers in PgResult go by a value's byte length. The connectionLost flag on an error tells
 * callers whether a new connection could help.
 */
#include "pg_connection.h"

#include <libpq-fe.h>

#include <QtEndian>

namespace velmo::server {

PgParams &PgParams::text(const QString &value)
{
    return text(value.toUtf8());
}

PgParams &PgParams::text(const QByteArray &utf8)
{
    m_values.push_back(utf8);
    m_null.push_back(false);
    m_lengths.push_back(int(utf8.size()));
    m_formats.push_back(0);
    return *this;
}

PgParams &PgParams::integer(qint64 value)
{
    return text(QByteArray::number(value));
}

PgParams &PgParams::bytes(const QByteArray &value)
{
    m_values.push_back(value);
    m_null.push_back(false);
    m_lengths.push_back(int(value.size()));
    // Format 1 is binary: the bytes need no escaping and may contain zeros, because libpq goes by
    // the length given.
    m_formats.push_back(1);
    return *this;
}

PgParams &PgParams::null()
{
    // The empty placeholder keeps the four vectors in step; values() turns it into a null pointer,
    // which libpq sends as NULL rather than as an empty text.
    m_values.emplace_back();
    m_null.push_back(true);
    m_lengths.push_back(0);
    m_formats.push_back(0);
    return *this;
}

// The pointers lead into m_values, so they hold only while this object lives and gets no further
// parameters.
std::vector<const char *> PgParams::values() const
{
    std::vector<const char *> out;
    out.reserve(m_values.size());
    for (std::size_t i = 0; i < m_values.size(); ++i)
        out.push_back(m_null[i] ? nullptr : m_values[i].constData());
    return out;
}

PgResult::~PgResult()
{
    if (m_result)
        PQclear(m_result);
}

int PgResult::rows() const
{
    return PQntuples(m_result);
}

bool PgResult::isNull(int row, int column) const
{
    return PQgetisnull(m_result, row, column);
}

QString PgResult::text(int row, int column) const
{
    const auto [data, size] = raw(row, column);
    return QString::fromUtf8(data, size);
}

QByteArray PgResult::bytes(int row, int column) const
{
    const auto [data, size] = raw(row, column);
    return QByteArray(data, size);
}

std::pair<const char *, int> PgResult::raw(int row, int column) const
{
    return {PQgetvalue(m_result, row, column), PQgetlength(m_result, row, column)};
}

qint64 PgResult::bigint(int row, int column) const
{
    const auto [data, size] = raw(row, column);
    // The length tells the column types apart: 8 bytes for bigint, 4 for integer. The bytes 00 00
    // 01 00 read as 256. A NULL has length 0 and ends up as 0, so call isNull() where the
    // difference matters.
    if (size == 8)
        return qFromBigEndian<qint64>(data);
    if (size == 4)
        return qFromBigEndian<qint32>(data);
    return 0;
}

bool PgResult::boolean(int row, int column) const
{
    const auto [data, size] = raw(row, column);
    return size == 1 && data[0] != 0;
}

qint64 PgResult::affected() const
{
    // PQcmdTuples gives the count as decimal text, empty for a statement that has none, which
    // converts to 0.
    return QByteArray(PQcmdTuples(m_result)).toLongLong();
}

PgConnection::PgConnection(const std::string &conninfo) : m_conn(PQconnectdb(conninfo.c_str()))
{
    if (PQstatus(m_conn) != CONNECTION_OK) {
        // PQconnectdb returns null when it cannot allocate, and PQstatus reports a null connection
        // as bad. The message is copied before PQfinish frees its buffer.
        std::string message = m_conn ? PQerrorMessage(m_conn) : "out of memory";
        // The destructor does not run when the constructor throws, so the connection has to be
        // released here.
        PQfinish(m_conn);
        m_conn = nullptr;
        throw PgError("Cannot connect to the database: " + message, {}, true);
    }
}

PgConnection::~PgConnection()
{
    PQfinish(m_conn);
}

PgResult PgConnection::exec(const char *sql, const PgParams &params)
{
    const std::vector<const char *> values = params.values();
    // The null type list leaves the server to infer parameter types, which is why integer() can
    // send decimal text. The final 1 asks for binary results.
    PgResult result(PQexecParams(m_conn, sql, params.size(), nullptr, values.data(), params.lengths(),
                                 params.formats(), 1));
    const ExecStatusType status = PQresultStatus(result.m_result);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        return result;
    // There may be no result at all, for example when sending failed; the code is then empty.
    // PgError copies the state, which otherwise dies with the result.
    const char *state = result.m_result ? PQresultErrorField(result.m_result, PG_DIAG_SQLSTATE) : nullptr;
    const bool lost = PQstatus(m_conn) != CONNECTION_OK;
    throw PgError(PQerrorMessage(m_conn), state ? state : "", lost);
}

void PgConnection::execScript(const char *sql)
{
    // PQexec accepts several statements separated by semicolons, which PQexecParams refuses.
    PgResult result(PQexec(m_conn, sql));
    const ExecStatusType status = PQresultStatus(result.m_result);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        return;
    const char *state = result.m_result ? PQresultErrorField(result.m_result, PG_DIAG_SQLSTATE) : nullptr;
    throw PgError(PQerrorMessage(m_conn), state ? state : "", PQstatus(m_conn) != CONNECTION_OK);
}

void PgConnection::execQuietly(const char *sql) noexcept
{
    if (PGresult *r = PQexec(m_conn, sql))
        PQclear(r);
}

bool PgConnection::isOpen() const
{
    // Reads the state libpq last saw, without asking the server: a connection cut while idle still
    // counts as open until it is next used.
    return m_conn && PQstatus(m_conn) == CONNECTION_OK;
}

int PgConnection::socket() const
{
    return m_conn ? PQsocket(m_conn) : -1;
}

int PgConnection::takeNotifications()
{
    // PQnotifies only looks at input already read, so what waits on the socket has to be consumed
    // first.
    if (!PQconsumeInput(m_conn))
        throw PgError(PQerrorMessage(m_conn), "", true);
    int count = 0;
    while (PGnotify *notification = PQnotifies(m_conn)) {
        PQfreemem(notification);
        ++count;
    }
    return count;
}

bool PgConnection::inTransaction() const
{
    // Anything but idle counts, including a failed transaction that still awaits its ROLLBACK and
    // the unknown state of a broken connection.
    return m_conn && PQtransactionStatus(m_conn) != PQTRANS_IDLE;
}

} // namespace velmo::server

#pragma once

#include <QByteArray>
#include <QString>

#include <exception>
#include <string>
#include <vector>

struct pg_conn;
struct pg_result;

namespace velmo::server {

// A statement failed. sqlState is PostgreSQL's five-character code ("23505"
// for a unique violation); connectionLost says the connection is gone.
class PgError : public std::exception {
public:
    PgError(std::string message, std::string sqlState, bool connectionLost)
        : m_message(std::move(message)), m_sqlState(std::move(sqlState)), m_connectionLost(connectionLost)
    {
    }
    const char *what() const noexcept override { return m_message.c_str(); }
    const std::string &sqlState() const noexcept { return m_sqlState; }
    bool connectionLost() const noexcept { return m_connectionLost; }
    bool isUniqueViolation() const noexcept { return m_sqlState == "23505"; }

private:
    std::string m_message;
    std::string m_sqlState;
    bool m_connectionLost;
};

// Statement parameters: text (UTF-8) or binary (bytea), or NULL.
class PgParams {
public:
    PgParams &text(const QString &value);
    PgParams &text(const QByteArray &utf8);
    PgParams &integer(qint64 value);
    PgParams &bytes(const QByteArray &value);
    PgParams &null();

    int size() const { return int(m_values.size()); }
    std::vector<const char *> values() const;
    const int *lengths() const { return m_lengths.data(); }
    const int *formats() const { return m_formats.data(); }

private:
    std::vector<QByteArray> m_values;
    std::vector<bool> m_null;
    std::vector<int> m_lengths;
    std::vector<int> m_formats;
};

// The rows of one statement, in binary form: text columns are their UTF-8
// bytes, bigint 8 bytes big-endian, boolean one byte.
class PgResult {
public:
    explicit PgResult(pg_result *result) : m_result(result) {}
    ~PgResult();
    PgResult(PgResult &&other) noexcept : m_result(other.m_result) { other.m_result = nullptr; }
    PgResult(const PgResult &) = delete;
    PgResult &operator=(const PgResult &) = delete;
    PgResult &operator=(PgResult &&) = delete;

    int rows() const;
    bool isNull(int row, int column) const;
    QString text(int row, int column) const;
    QByteArray bytes(int row, int column) const;
    // A pointer into the result and its length, valid while the result lives.
    std::pair<const char *, int> raw(int row, int column) const;
    qint64 bigint(int row, int column) const;
    bool boolean(int row, int column) const;
    // How many rows an INSERT, UPDATE or DELETE touched.
    qint64 affected() const;

private:
    friend class PgConnection;
    pg_result *m_result;
};

// One connection to PostgreSQL, used by one thread at a time.
class PgConnection {
public:
    // Throws PgError(connectionLost) when the database cannot be reached.
    explicit PgConnection(const std::string &conninfo);
    ~PgConnection();
    PgConnection(const PgConnection &) = delete;
    PgConnection &operator=(const PgConnection &) = delete;

    PgResult exec(const char *sql, const PgParams &params = {});
    // Several statements without parameters (a schema step).
    void execScript(const char *sql);
    // For statements whose failure changes nothing worth reporting (ROLLBACK).
    void execQuietly(const char *sql) noexcept;
    bool isOpen() const;
    bool inTransaction() const;

    // For a connection that LISTENs: the socket to wait on, and, once it is
    // readable, how many notifications arrived (all of them taken). Throws
    // PgError(connectionLost) when the connection broke.
    int socket() const;
    int takeNotifications();

private:
    pg_conn *m_conn;
};

} // namespace velmo::server

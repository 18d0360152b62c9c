#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

namespace velmo {

class SqliteDatabase;

// One use of a cached prepared statement on the worker: bind, step, read the
// columns of the current row. The statement is reset and unbound when this goes
// out of scope, ready for the next use. Errors throw PlatformError(Internal).
class SqliteStatement {
public:
    SqliteStatement(SqliteDatabase &database, sqlite3 *db, const char *sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    // The bytes must stay alive until the statement is reset (they are not copied).
    void bindText(int index, const QByteArray &utf8);
    void bindBlob(int index, const QByteArray &bytes);
    void bindInt(int index, qint64 value);

    // True when a row is ready, false when the statement is done.
    bool step();
    // Runs to completion; for statements that return no rows.
    void run();

    // The column of the current row.
    QString text(int column) const;
    // Valid only until the next step(): the bytes are not copied.
    QByteArray blobView(int column) const;
    // The column's UTF-8, valid only until the next step().
    QByteArrayView textView(int column) const;
    // SQLite's result code of the last failed step (the extended code).
    int lastError() const { return m_lastError; }

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_statement;
    int m_lastError = 0;
};

} // namespace velmo

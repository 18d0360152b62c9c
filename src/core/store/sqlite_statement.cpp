/*
 * Runs one use of a prepared statement taken from the database's cache: values are bound by
 * pointer, step() moves to a row, and the column readers look at that row. The destructor resets
 * the statement rather than finalizing it, so the cached handle can be used again.
 */
#include "store/sqlite_statement.h"

#include "store/sqlite_database.h"

#include <sqlite3.h>

namespace velmo {

SqliteStatement::SqliteStatement(SqliteDatabase &database, sqlite3 *db, const char *sql)
    : m_db(db), m_statement(database.cachedStatement(sql))
{
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_reset(m_statement);
    // A reset keeps the bindings, and these point into byte arrays of the caller that may be gone
    // by the next use.
    sqlite3_clear_bindings(m_statement);
}

void SqliteStatement::bindText(int index, const QByteArray &utf8)
{
    SqliteDatabase::check(m_db, sqlite3_bind_text(m_statement, index, utf8.constData(), int(utf8.size()), SQLITE_STATIC),
                          "Binding a value");
}

void SqliteStatement::bindBlob(int index, const QByteArray &bytes)
{
    // A zero-length blob still binds as a blob, not as null.
    SqliteDatabase::check(m_db,
                          sqlite3_bind_blob(m_statement, index, bytes.isEmpty() ? "" : bytes.constData(),
                                            int(bytes.size()), SQLITE_STATIC),
                          "Binding a value");
}

void SqliteStatement::bindInt(int index, qint64 value)
{
    SqliteDatabase::check(m_db, sqlite3_bind_int64(m_statement, index, value), "Binding a value");
}

bool SqliteStatement::step()
{
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Taken before check() throws, so that lastError() has the code when the exception is caught.
    m_lastError = sqlite3_extended_errcode(m_db);
    SqliteDatabase::check(m_db, rc, "Running a statement");
    return false;
}

void SqliteStatement::run()
{
    while (step()) {
    }
}

QString SqliteStatement::text(int column) const
{
    // The text is fetched before its length because this call may convert the column to UTF-8,
    // which changes the byte count.
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    return QString::fromUtf8(data, sqlite3_column_bytes(m_statement, column));
}

QByteArrayView SqliteStatement::textView(int column) const
{
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    return QByteArrayView(data, sqlite3_column_bytes(m_statement, column));
}

QByteArray SqliteStatement::blobView(int column) const
{
    const auto *data = static_cast<const char *>(sqlite3_column_blob(m_statement, column));
    const int size = sqlite3_column_bytes(m_statement, column);
    // A NULL column and a zero-length blob both give a null pointer here, so both read as an empty
    // array.
    return data ? QByteArray::fromRawData(data, size) : QByteArray();
}

} // namespace velmo

/*
 * Opens one SQLite file on a dedicated worker thread, prepares its tables and holds the connection
 * and its prepared statements until destruction. open() builds the object and its pool, runs
 * openOnWorker() there and hands the object out only when that succeeded. check() and exec() turn
 * SQLite result codes into PlatformError, which open() carries from the worker to its caller. The
 * destructor queues the closing work on the same thread.
 */
#include "store/sqlite_database.h"

#include "files/private_files.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

namespace velmo {

namespace {
// Runs at every open, so each statement is IF NOT EXISTS; a table that is already there keeps its
// old columns. NULLs count as distinct in UNIQUE (provider, provider_subject), so accounts without
// a subject do not collide. The CHECK on slot allows one session row at most, and it goes when its
// account is deleted.
const char *const kSchema = R"sql(
CREATE TABLE IF NOT EXISTS documents (
    collection TEXT NOT NULL,
    id TEXT NOT NULL,
    data BLOB NOT NULL,
    PRIMARY KEY (collection, id)
) WITHOUT ROWID;
-- The project collections of every user's departments, so that one user's
-- projects are found without walking the rest of the user's tree.
CREATE INDEX IF NOT EXISTS documents_user_projects ON documents (collection, id)
    WHERE collection LIKE 'users/%/departments/%/projects';
CREATE TABLE IF NOT EXISTS accounts (
    uid TEXT PRIMARY KEY,
    email TEXT NOT NULL,
    email_key TEXT NOT NULL,
    password_hash TEXT,
    display_name TEXT,
    photo_url TEXT,
    provider TEXT NOT NULL,
    provider_subject TEXT,
    created_at INTEGER NOT NULL,
    UNIQUE (provider, provider_subject)
);
-- One password account per e-mail; a Google account is its subject's alone.
CREATE UNIQUE INDEX IF NOT EXISTS accounts_password_email ON accounts (email_key) WHERE provider = 'password';
CREATE TABLE IF NOT EXISTS session (
    slot INTEGER PRIMARY KEY CHECK (slot = 1),
    uid TEXT NOT NULL REFERENCES accounts(uid) ON DELETE CASCADE
);
)sql";
} // namespace

SqliteDatabase::~SqliteDatabase()
{
    if (m_pool) {
        // Close on the thread that owns the connection, after every queued statement.
        m_pool->start([this] {
            // Statements are finalized first: sqlite3_close_v2 keeps a connection alive while any
            // remain.
            for (auto &[sql, statement] : m_statements)
                sqlite3_finalize(statement);
            m_statements.clear();
            // After a failed open m_db is null, which makes this a no-op.
            sqlite3_close_v2(m_db);
        });
        // The task uses this object's members, so they must outlive it.
        m_pool->waitForDone();
    }
}

void SqliteDatabase::check(sqlite3 *db, int rc, const char *what)
{
    if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE)
        return;
    // sqlite3_errmsg describes the connection's latest call, so check a result before making
    // another call on db.
    const QString detail = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    throw PlatformError(PlatformError::Kind::Internal,
                        QStringLiteral("%1 failed: %2").arg(QString::fromUtf8(what), detail));
}

void SqliteDatabase::exec(sqlite3 *db, const char *sql)
{
    char *error = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const QString detail = QString::fromUtf8(error ? error : sqlite3_errstr(rc));
        // SQLite allocated the message; it is freed only after detail has copied it.
        sqlite3_free(error);
        throw PlatformError(PlatformError::Kind::Internal, QStringLiteral("Database statement failed: %1").arg(detail));
    }
}

sqlite3_stmt *SqliteDatabase::cachedStatement(const char *sql)
{
    // Keyed by the SQL text, not the pointer, so equal strings share one statement.
    auto it = m_statements.find(sql);
    if (it != m_statements.end())
        return it->second;
    sqlite3_stmt *statement = nullptr;
    check(m_db, sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr),
          "Preparing a statement");
    m_statements.emplace(sql, statement);
    return statement;
}

void SqliteDatabase::openOnWorker()
{
    const QFileInfo info(m_path);
    // SQLITE_OPEN_CREATE makes the file but not its directory.
    if (!ensurePrivateDirectory(info.absolutePath()))
        throw PlatformError(PlatformError::Kind::Internal,
                            QStringLiteral("Cannot create the data directory %1").arg(info.absolutePath()));
    // The write-ahead log and shared-memory files take the database file's
    // permissions, so the owner alone can read any of them.
    ensurePrivateFile(m_path);
    for (const char *suffix : {"-wal", "-shm"}) {
        if (QFileInfo::exists(m_path + QLatin1String(suffix)))
            ensurePrivateFile(m_path + QLatin1String(suffix));
    }
    const QByteArray path = QFile::encodeName(m_path);
    // NOMUTEX drops SQLite's own locking on the connection, which relies on the single worker
    // thread.
    const int rc = sqlite3_open_v2(path.constData(), &m_db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString detail = QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc));
        // A failed open can still leave a handle to close; clearing m_db keeps the destructor from
        // closing it twice.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw PlatformError(PlatformError::Kind::Internal,
                            QStringLiteral("Cannot open the database %1: %2").arg(m_path, detail));
    }
    // SQLite opens a file it may not write (read-only, immutable, on a read-only
    // mount) for reading instead; every later write would then fail.
    if (sqlite3_db_readonly(m_db, "main") == 1) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw PlatformError(PlatformError::Kind::Permission,
                            QStringLiteral("The database %1 cannot be written: the file is read-only or protected.")
                                .arg(m_path));
    }
    // Waits up to 5000 ms for another connection's lock before a statement fails as busy.
    sqlite3_busy_timeout(m_db, 5000);
    try {
        exec(m_db, "PRAGMA journal_mode=WAL;");
        exec(m_db, "PRAGMA synchronous=NORMAL;");
        // Off by default and set per connection; the session table's cascade depends on it.
        exec(m_db, "PRAGMA foreign_keys=ON;");
        exec(m_db, kSchema);
        // Reading the schema back proves the file really is a database.
        exec(m_db, "SELECT count(*) FROM sqlite_master;");
        // Taking the write lock proves that writes can start; nothing is written.
        exec(m_db, "BEGIN IMMEDIATE; ROLLBACK;");
    } catch (const PlatformError &e) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw PlatformError(PlatformError::Kind::Internal,
                            QStringLiteral("Cannot read the database %1: %2").arg(m_path, e.message()));
    }
}

QCoro::Task<std::shared_ptr<SqliteDatabase>> SqliteDatabase::open(QString path)
{
    std::shared_ptr<SqliteDatabase> db(new SqliteDatabase());
    db->m_path = path;
    db->m_pool = std::make_unique<QThreadPool>();
    // One thread makes the pool a queue: tasks run one at a time.
    db->m_pool->setMaxThreadCount(1);
    // A negative timeout keeps that thread from expiring when idle.
    db->m_pool->setExpiryTimeout(-1);
    SqliteDatabase *raw = db.get();
    auto error = std::make_shared<std::exception_ptr>();
    QFuture<void> opened = QtConcurrent::run(db->m_pool.get(), [raw, error] {
        try {
            raw->openOnWorker();
        } catch (...) {
            *error = std::current_exception();
        }
    });
    co_await opened;
    // Read only after the await, when the worker has finished writing it.
    if (*error)
        std::rethrow_exception(*error);
    co_return db;
}

} // namespace velmo

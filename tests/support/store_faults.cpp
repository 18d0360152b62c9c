/*
 * Makes a SQLite store fail from outside the program's own connection. Refused writes are triggers
 * kept in the database file, the immutable file is an inode flag set by ioctl, and the held lock
 * belongs to a child process driven over its standard streams. The two guard classes undo their
 * fault when they end and report through a flag whether it took hold, while the trigger functions
 * throw std::runtime_error when SQLite reports an error.
 */
#include "support/store_faults.h"

#include <QFile>

#include <sqlite3.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <stdexcept>

namespace velmo::test {

namespace {

constexpr int kGiveUpMs = 60000;

// The file must exist: without SQLITE_OPEN_CREATE a wrong path is an error instead of a new, empty
// database.
void execOnOwnConnection(const QString &databasePath, const char *sql)
{
    sqlite3 *db = nullptr;
    const QByteArray path = QFile::encodeName(databasePath);
    int rc = sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, kGiveUpMs);
        rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    }
    // The message belongs to the connection, so it is copied before the close frees it. A failed
    // open can leave a handle too, which is why the close runs on both paths.
    const std::string error = db ? sqlite3_errmsg(db) : "cannot open";
    sqlite3_close_v2(db);
    if (rc != SQLITE_OK)
        throw std::runtime_error("store fault: " + error);
}

bool setImmutableFlag(const QString &path, bool on)
{
    const QByteArray name = QFile::encodeName(path);
    // Read-only is enough for the ioctl, and it is the only mode that still opens the file once it
    // is immutable, as taking the flag away needs.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        // Only the one bit changes; the file's other flags are written back as they were read.
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

} // namespace

void refuseDocumentWrites(const QString &databasePath)
{
    // A second call without allowDocumentWrites in between throws, because the triggers already
    // exist.
    execOnOwnConnection(databasePath,
                        "CREATE TRIGGER refuse_insert BEFORE INSERT ON documents "
                        "BEGIN SELECT RAISE(ABORT, 'the disk refused the write'); END;"
                        "CREATE TRIGGER refuse_update BEFORE UPDATE ON documents "
                        "BEGIN SELECT RAISE(ABORT, 'the disk refused the write'); END;"
                        "CREATE TRIGGER refuse_delete BEFORE DELETE ON documents "
                        "BEGIN SELECT RAISE(ABORT, 'the disk refused the write'); END;");
}

void allowDocumentWrites(const QString &databasePath)
{
    execOnOwnConnection(databasePath, "DROP TRIGGER IF EXISTS refuse_insert; DROP TRIGGER IF EXISTS refuse_update;"
                                      "DROP TRIGGER IF EXISTS refuse_delete;");
}

ImmutableFile::ImmutableFile(QString path) : m_path(std::move(path))
{
    m_set = setImmutableFlag(m_path, true);
}

ImmutableFile::~ImmutableFile()
{
    if (m_set)
        setImmutableFlag(m_path, false);
}

StoreLockHolder::StoreLockHolder(const QString &databasePath)
{
    m_process.start(QStringLiteral(VELMO_STORE_LOCKER), {databasePath});
    // Waits for a whole line, since output may arrive in pieces. The loop also ends when the child
    // exits or stays silent, and the line read then is not "locked".
    while (!m_process.canReadLine() && m_process.waitForReadyRead(kGiveUpMs)) {
    }
    m_held = m_process.readLine().trimmed() == "locked";
}

StoreLockHolder::~StoreLockHolder()
{
    release();
}

void StoreLockHolder::release()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // The child waits in fgets, so either the newline or the closed input lets it roll back and
    // exit.
    m_process.write("\n");
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(kGiveUpMs))
        m_process.kill();
    m_process.waitForFinished();
    m_held = false;
}

} // namespace velmo::test

#pragma once

// Real faults of a SQLite store, made from outside the program's own connection:
// writes the database refuses, a file the process may no longer write, and a
// write lock held by another process.

#include <QProcess>
#include <QString>

namespace velmo::test {

// Makes the database refuse every later insert, update and delete of a document
// (triggers that RAISE(ABORT)), through a connection of its own; reads go on.
void refuseDocumentWrites(const QString &databasePath);
// Takes the refusal back.
void allowDocumentWrites(const QString &databasePath);

// The immutable flag of a file (chattr +i): not even root may write it, through
// descriptors opened before as well. Taken away again when the guard ends.
class ImmutableFile {
public:
    explicit ImmutableFile(QString path);
    ~ImmutableFile();
    ImmutableFile(const ImmutableFile &) = delete;
    ImmutableFile &operator=(const ImmutableFile &) = delete;

    // False where the flag cannot be set (no CAP_LINUX_IMMUTABLE, a file system without it).
    bool isSet() const { return m_set; }

private:
    QString m_path;
    bool m_set = false;
};

// Another process holding the database's write lock (BEGIN EXCLUSIVE) until the
// holder ends.
class StoreLockHolder {
public:
    explicit StoreLockHolder(const QString &databasePath);
    ~StoreLockHolder();
    StoreLockHolder(const StoreLockHolder &) = delete;
    StoreLockHolder &operator=(const StoreLockHolder &) = delete;

    // True once the other process reported that it holds the lock.
    bool isHeld() const { return m_held; }
    void release();

private:
    QProcess m_process;
    bool m_held = false;
};

} // namespace velmo::test

#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

namespace velmo {

// The lock one running program holds on its data directory ("velmo.lock" in
// it) for as long as it runs, so that two programs never write one database.
// The lock of a program that has ended without removing it (a crash, a kill)
// is taken over.
class DataDirectoryLock {
public:
    // PlatformError::code() of the refusal when another program holds the lock.
    static inline const QString AlreadyRunningCode = QStringLiteral("already-running");
    static inline const QString AlreadyRunningText = QStringLiteral("Velmo is already running with this data folder");

    // Takes the lock of dataDir (which must exist). Throws PlatformError(Permission)
    // with AlreadyRunningText and AlreadyRunningCode when a running program holds
    // it, PlatformError(Internal) when the lock file cannot be written.
    static std::unique_ptr<DataDirectoryLock> acquire(const QString &dataDir);

    ~DataDirectoryLock();
    DataDirectoryLock(const DataDirectoryLock &) = delete;
    DataDirectoryLock &operator=(const DataDirectoryLock &) = delete;

    static QString lockFilePath(const QString &dataDir);

private:
    explicit DataDirectoryLock(const QString &path);

    QLockFile m_file;
};

} // namespace velmo

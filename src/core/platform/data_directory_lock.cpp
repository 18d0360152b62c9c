#include "platform/data_directory_lock.h"

#include "values/platform_error.h"

#include <QDir>

namespace velmo {

DataDirectoryLock::DataDirectoryLock(const QString &path) : m_file(path)
{
    // A lock counts as stale only when its program has ended, never for its age:
    // a program may run for weeks.
    m_file.setStaleLockTime(0);
}

DataDirectoryLock::~DataDirectoryLock() = default;

QString DataDirectoryLock::lockFilePath(const QString &dataDir)
{
    return QDir(dataDir).filePath(QStringLiteral("velmo.lock"));
}

std::unique_ptr<DataDirectoryLock> DataDirectoryLock::acquire(const QString &dataDir)
{
    std::unique_ptr<DataDirectoryLock> lock(new DataDirectoryLock(lockFilePath(dataDir)));
    if (lock->m_file.tryLock(0))
        return lock;
    if (lock->m_file.error() == QLockFile::LockFailedError)
        throw PlatformError(PlatformError::Kind::Permission, AlreadyRunningText, AlreadyRunningCode);
    throw PlatformError(PlatformError::Kind::Internal,
                        QStringLiteral("Cannot lock the data directory %1").arg(QDir::toNativeSeparators(dataDir)));
}

} // namespace velmo

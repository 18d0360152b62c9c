/*
 * Creates directories and files that only their owner can use, and strips group and other access
 * from ones that already exist. ensurePrivateDirectory() climbs to the nearest existing ancestor
 * and creates the missing levels from there down. ensurePrivateFile() lets the open call decide
 * whether the file is new. Both leave existing paths to tighten(), which only ever removes
 * permission bits.
 */
#include "files/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmo {

namespace {

constexpr QFileDevice::Permissions kOwnerDirectory =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser |
    QFileDevice::WriteUser | QFileDevice::ExeUser;
constexpr QFileDevice::Permissions kOwnerFile =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;
constexpr QFileDevice::Permissions kGroupAndOther = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                    QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                    QFileDevice::WriteOther | QFileDevice::ExeOther;

// Takes group and other access away; a change that is refused is not an error.
void tighten(const QString &path)
{
    const QFileDevice::Permissions now = QFile::permissions(path);
    // The owner's bits stay as they are: 0755 becomes 0700 and 0644 becomes 0600. A path that is
    // already private is not written to.
    if (now & kGroupAndOther)
        QFile::setPermissions(path, now & ~kGroupAndOther);
}

} // namespace

bool ensurePrivateDirectory(const QString &path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QFileInfo info(absolute);
    if (info.isDir()) {
        tighten(absolute);
        return true;
    }
    if (info.exists())
        return false;
    const QString parent = info.absolutePath();
    // Only missing parents are recursed into, so an existing parent keeps its permissions.
    if (parent != absolute && !QFileInfo(parent).isDir() && !ensurePrivateDirectory(parent))
        return false;
    // Another process may have made it meanwhile.
    return QDir().mkdir(absolute, kOwnerDirectory) || QFileInfo(absolute).isDir();
}

void ensurePrivateFile(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL makes the test and the creation one step: a new file has its narrow mode from the
    // start, and an existing one is not opened.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd >= 0) {
        ::close(fd);
        return;
    }
    if (QFileInfo::exists(path))
        tighten(path);
}

} // namespace velmo

/*
 * Serves picture bytes by URL from a directory of hash-named files, filling it from the network or
 * the local disk on a miss. fetch() checks the URL, looks for an entry, then downloads or reads
 * the picture, asks the file store once for a new address if the server refuses the old one, and
 * writes the entry before returning. An error ends the call before the write, so failed answers
 * are not kept. open() prepares the directory and purges old entries by the same naming scheme.
 */
#include "files/image_cache.h"

#include "files/file_store.h"
#include "net/http_get.h"
#include "values/platform_error.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <sodium.h>

#include <optional>

namespace velmo {

namespace {

// Entries, and the temporary files of entries being written.
const QRegularExpression &entryName()
{
    // 64 hex digits are a 32-byte hash; the optional six-character suffix is what QSaveFile adds
    // to its temporary files. The purge leaves files with other names alone.
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{64}(\\.[A-Za-z0-9]{6})?$"));
    return pattern;
}

std::optional<QByteArray> readEntry(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // An empty file gives an empty array, which still counts as a hit; only a file that cannot be
    // opened is a miss.
    return file.readAll();
}

// Failing to keep an entry only costs a second fetch later.
void writeEntry(const QString &path, const QByteArray &bytes)
{
    // Made here as well, so an entry can be stored when the directory has gone since open().
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The bytes go to a temporary file that commit() renames into place. After a short write there
    // is no commit, so no truncated picture appears under the entry's name.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
        file.commit();
}

struct LocalRead {
    QByteArray bytes;
    std::optional<PlatformError> error;
};

LocalRead readLocalFile(const QString &path)
{
    LocalRead result;
    QFile file(path);
    // Tested before opening to tell the errors apart: a missing path or a directory is NotFound, a
    // file that exists but cannot be opened is Internal.
    if (!QFileInfo(path).isFile()) {
        result.error.emplace(PlatformError::Kind::NotFound, QStringLiteral("No picture at %1").arg(path));
    } else if (!file.open(QIODevice::ReadOnly)) {
        result.error.emplace(PlatformError::Kind::Internal,
                             QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    } else {
        result.bytes = file.readAll();
    }
    return result;
}

QCoro::Task<HttpResponse> getPicture(QNetworkAccessManager *network, QUrl url, std::chrono::milliseconds timeout)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(static_cast<int>(timeout.count()));
    co_return co_await httpGet(network, request, timeout);
}

} // namespace

ImageCache::ImageCache(QString directory) : m_directory(std::move(directory))
{
    // Must succeed before entryPath() hashes anything. It returns 1 when the library is already
    // initialised, so only a negative result is a failure.
    if (sodium_init() < 0)
        throw PlatformError(PlatformError::Kind::Internal, QStringLiteral("The crypto library cannot start"));
    m_network = new QNetworkAccessManager();
}

ImageCache::~ImageCache()
{
    delete m_network;
}

QString ImageCache::entryPath(const QUrl &url) const
{
    // The query is part of the key: addresses ending in "?v=1" and "?v=2" get separate entries.
    const QByteArray key = url.toEncoded(QUrl::FullyEncoded);
    QByteArray hash(crypto_generichash_BYTES, Qt::Uninitialized);
    crypto_generichash(reinterpret_cast<unsigned char *>(hash.data()), static_cast<size_t>(hash.size()),
                       reinterpret_cast<const unsigned char *>(key.constData()), static_cast<size_t>(key.size()),
                       nullptr, 0);
    return QDir(m_directory).filePath(QString::fromLatin1(hash.toHex()));
}

QCoro::Task<> ImageCache::open(int maxAgeDays)
{
    const QString directory = m_directory;
    // With 15 days, a run at noon UTC on the 20th removes entries written before noon on the 5th.
    // Reading an entry does not rewrite it, so age counts from the fetch, not from the last use.
    const QDateTime oldest = QDateTime::currentDateTimeUtc().addDays(-maxAgeDays);
    QFuture<bool> purging = QtConcurrent::run([directory, oldest] {
        if (!QDir().mkpath(directory))
            return false;
        QDirIterator entries(directory, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        while (entries.hasNext()) {
            entries.next();
            const QFileInfo info = entries.fileInfo();
            if (entryName().match(info.fileName()).hasMatch() && info.lastModified().toUTC() < oldest)
                QFile::remove(info.absoluteFilePath());
        }
        return true;
    });
    const bool ready = co_await purging;
    if (!ready)
        throw PlatformError(PlatformError::Kind::Internal,
                            QStringLiteral("Cannot create the image cache %1").arg(directory));
}

QCoro::Task<QByteArray> ImageCache::fetch(QUrl url)
{
    const QString scheme = url.scheme().toLower();
    const bool remote = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    if (!url.isValid() || (!remote && !url.isLocalFile()))
        throw PlatformError(PlatformError::Kind::Invalid,
                            QStringLiteral("Cannot show a picture from \"%1\"")
                                .arg(url.toDisplayString(QUrl::RemoveUserInfo).left(200)));
    // Everything this needs after the first wait is copied now: the cache may be gone by then.
    const QString entry = entryPath(url);
    QNetworkAccessManager *const network = m_network;
    const std::shared_ptr<FileStore> files = m_files;
    const auto timeout = m_timeout;

    QFuture<std::optional<QByteArray>> lookingUp = QtConcurrent::run(readEntry, entry);
    const std::optional<QByteArray> cached = co_await lookingUp;
    if (cached)
        co_return *cached;

    QByteArray bytes;
    if (remote) {
        HttpResponse response = co_await getPicture(network, url, timeout);
        // One renewal at most. Without a store or a valid fresh address the first response stands,
        // and the checks below turn 403 into Network and 410 into NotFound.
        if ((response.status == 403 || response.status == 410) && files) {
            // A kept address of the file store that expired: once more at a fresh one.
            const QUrl fresh = co_await files->renewedUrl(url);
            if (fresh.isValid())
                response = co_await getPicture(network, fresh, timeout);
        }
        // Error texts name the address asked for, even when the fresh one answered, and leave out
        // its user info and query.
        const QString address = url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
        if (response.status == 404 || response.status == 410)
            throw PlatformError(PlatformError::Kind::NotFound, QStringLiteral("No picture at %1").arg(address));
        if (response.status < 200 || response.status >= 300)
            throw PlatformError(PlatformError::Kind::Network,
                                QStringLiteral("%1 answered with HTTP %2").arg(address).arg(response.status));
        bytes = response.body;
    } else {
        QFuture<LocalRead> reading = QtConcurrent::run(readLocalFile, url.toLocalFile());
        const LocalRead read = co_await reading;
        if (read.error)
            throw *read.error;
        bytes = read.bytes;
    }
    // Stored under the original URL's entry, so a later fetch of an expired address finds the
    // picture without another renewal. A failed write is not reported, and the caller still gets
    // the bytes.
    QFuture<void> keeping = QtConcurrent::run(writeEntry, entry, bytes);
    co_await keeping;
    co_return bytes;
}

} // namespace velmo

#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>

class QNetworkAccessManager;

namespace velmo {

class FileStore;

// Picture bytes by URL, kept on disk so that each picture is fetched only once.
// Handles http(s) and file URLs. An entry's file name is a hash of its URL; all
// disk work runs off the calling thread.
class ImageCache {
public:
    explicit ImageCache(QString directory);
    ~ImageCache();
    ImageCache(const ImageCache &) = delete;
    ImageCache &operator=(const ImageCache &) = delete;

    // Creates the directory and removes entries last written more than maxAgeDays ago.
    QCoro::Task<> open(int maxAgeDays = 15);
    // The bytes of the picture, from the cache when it holds them, else fetched
    // and kept (under the URL asked for). An address of the file store that is
    // refused (403, 410: it expired) is fetched once more at a fresh address
    // from the store. Throws PlatformError: Invalid for an unsupported URL,
    // NotFound for a missing file or an HTTP 404/410, Network when the server
    // cannot be reached, does not answer within the timeout or answers with
    // another error status, and what the store throws when it refuses a fresh address.
    QCoro::Task<QByteArray> fetch(QUrl url);
    // The store whose expired addresses fetch() renews.
    void renewAddressesWith(std::shared_ptr<FileStore> files) { m_files = std::move(files); }
    QString directory() const { return m_directory; }

    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

    // The cache file that holds (or would hold) the URL's bytes.
    QString entryPath(const QUrl &url) const;

private:
    QString m_directory;
    QNetworkAccessManager *m_network = nullptr;
    std::shared_ptr<FileStore> m_files;
    std::chrono::milliseconds m_timeout{30000};
};

} // namespace velmo

#pragma once

#include <QCoroTask>
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;

namespace velmo {

// Picture bytes by URL, kept on disk so that each picture is fetched only once.
// Handles http(s) and file URLs.
class ImageCache {
public:
    explicit ImageCache(QString directory);
    ~ImageCache();

    // Creates the directory and removes entries older than maxAgeDays.
    QCoro::Task<> open(int maxAgeDays = 15);
    // The bytes of the picture; throws PlatformError when it cannot be had.
    QCoro::Task<QByteArray> fetch(QUrl url);
    QString directory() const { return m_directory; }

private:
    QString entryPath(const QUrl &url) const;
    QString m_directory;
    QNetworkAccessManager *m_network = nullptr;
};

} // namespace velmo

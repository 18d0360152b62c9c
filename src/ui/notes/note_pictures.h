#pragma once

#include "models/note_files.h"

#include <QCache>
#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QUrl>

#include <functional>

namespace velmo {

// The pictures of the notes' file tiles, ready to paint: pictures of the files
// themselves (fetched through the image cache, decoded at the size of a tile)
// and the thumbnails of the other kinds, kept in memory. The thumbnails are the
// program's own drawings unless the deployment names an address for one.
class NotePictures : public QObject {
    Q_OBJECT
public:
    // thumbnailUrl gives the configured address of a kind (empty: our own drawing).
    explicit NotePictures(std::function<QUrl(FilePicture)> thumbnailUrl, QObject *parent = nullptr);

    enum class State { Loading, Ready, Failed };

    // The picture at the address, scaled to cover side x side (device pixels); starts
    // loading it the first time it is asked for.
    State picture(const QString &url, int side, QPixmap *out);
    // The thumbnail of a kind of file, fitted into side x side.
    State thumbnail(FilePicture kind, int side, QPixmap *out);

    // Pictures still being fetched or decoded, and pictures that could not be shown.
    int pendingCount() const { return int(m_loading.size()); }
    int failedCount() const { return int(m_failed.size()); }
    int readyCount() const { return int(m_pixmaps.count()); }

    // The resource path of the program's own thumbnail of a kind.
    static QString ownThumbnail(FilePicture kind);

Q_SIGNALS:
    // A picture finished loading (or failed): repaint.
    void pictureArrived();

private:
    void load(const QString &url, int side);

    std::function<QUrl(FilePicture)> m_thumbnailUrl;
    QCache<QString, QPixmap> m_pixmaps; // by address and side; cost in kilobytes
    QSet<QString> m_loading;
    QSet<QString> m_failed;
};

} // namespace velmo

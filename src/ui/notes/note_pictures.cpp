#include "notes/note_pictures.h"

#include "constants/assets.h"
#include "kit/svg_icon.h"
#include "state/platform.h"
#include "values/platform_error.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QImageReader>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace velmo {

using namespace Qt::StringLiterals;

namespace {

// About 32 MB of tile pictures.
constexpr int kCacheKilobytes = 32 * 1024;

QString keyFor(const QString &url, int side)
{
    return url + u'|' + QString::number(side);
}

// Decodes the picture no larger than needed to cover side x side.
QImage decodeCovering(const QByteArray &bytes, int side)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (full.isValid() && (full.width() > side || full.height() > side))
        reader.setScaledSize(full.scaled(side, side, Qt::KeepAspectRatioByExpanding));
    QImage image = reader.read();
    if (image.isNull())
        return image;
    if (image.width() > 2 * side || image.height() > 2 * side)
        image = image.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    // The middle square: tiles are square and paint it without scaling again.
    const int w = qMin(image.width(), side);
    const int h = qMin(image.height(), side);
    return image.copy((image.width() - w) / 2, (image.height() - h) / 2, w, h);
}

QCoro::Task<QImage> fetchPicture(QString url, int side)
{
    auto images = platform().images;
    if (!images)
        throw PlatformError(PlatformError::Kind::Internal, u"The image cache is not open"_s);
    const QByteArray bytes = co_await images->fetch(QUrl(url));
    // Decoded on a worker, at the tile's size, so a large photo never holds up the
    // interface; only the finished QImage comes back (pixmaps are made on this thread).
    // The future is kept in a variable: g++ 12 destroys temporaries of a co_await
    // expression twice, which here freed the captured bytes while they were read.
    QFuture<QImage> decoding = QtConcurrent::run([bytes, side] { return decodeCovering(bytes, side); });
    QImage image = co_await decoding;
    if (image.isNull())
        throw PlatformError(PlatformError::Kind::Invalid, u"Not a picture"_s);
    co_return image;
}

QCoro::Task<> loadInto(QPointer<NotePictures> owner, QString url, int side,
                       std::function<void(QPointer<NotePictures>, QImage)> done)
{
    QImage image;
    try {
        image = co_await fetchPicture(url, side);
    } catch (const std::exception &) {
        image = QImage();
    }
    if (owner)
        done(owner, image);
}

} // namespace

NotePictures::NotePictures(std::function<QUrl(FilePicture)> thumbnailUrl, QObject *parent)
    : QObject(parent), m_thumbnailUrl(std::move(thumbnailUrl)), m_pixmaps(kCacheKilobytes)
{
}

QString NotePictures::ownThumbnail(FilePicture kind)
{
    switch (kind) {
    case FilePicture::Pdf:
        return assets::svg(u"file_pdf"_s);
    case FilePicture::Document:
        return assets::svg(u"file_doc"_s);
    case FilePicture::Spreadsheet:
        return assets::svg(u"file_sheet"_s);
    case FilePicture::Video:
        return assets::svg(u"file_video"_s);
    case FilePicture::Generic:
    case FilePicture::Itself:
        return assets::svg(u"file_generic"_s);
    }
    return assets::svg(u"file_generic"_s);
}

NotePictures::State NotePictures::picture(const QString &url, int side, QPixmap *out)
{
    const QString key = keyFor(url, side);
    if (const QPixmap *hit = m_pixmaps.object(key)) {
        *out = *hit;
        return State::Ready;
    }
    if (m_failed.contains(key))
        return State::Failed;
    if (!m_loading.contains(key))
        load(url, side);
    return State::Loading;
}

NotePictures::State NotePictures::thumbnail(FilePicture kind, int side, QPixmap *out)
{
    const QUrl configured = m_thumbnailUrl ? m_thumbnailUrl(kind) : QUrl();
    if (!configured.isEmpty())
        return picture(configured.toString(), side, out);
    *out = renderSvg(ownThumbnail(kind), QSize(side, side));
    return out->isNull() ? State::Failed : State::Ready;
}

void NotePictures::load(const QString &url, int side)
{
    const QString key = keyFor(url, side);
    m_loading.insert(key);
    loadInto(QPointer<NotePictures>(this), url, side, [key](QPointer<NotePictures> owner, QImage image) {
        owner->m_loading.remove(key);
        if (image.isNull()) {
            owner->m_failed.insert(key);
        } else {
            auto *pixmap = new QPixmap(QPixmap::fromImage(image));
            owner->m_pixmaps.insert(key, pixmap, qMax<qsizetype>(1, image.sizeInBytes() / 1024));
        }
        Q_EMIT owner->pictureArrived();
    });
}

} // namespace velmo

/*
 * Turns a picture address into a decoded QImage. loadImage() asks decodedImage() for a copy held
 * in a process-wide cache; on a miss it fetches the bytes, decodes them and stores the result
 * under the URL string.
 */
#include "kit/image_loader.h"

#include "state/platform.h"
#include "values/platform_error.h"

#include <QCache>
#include <QUrl>

namespace velmo {

namespace {

QCache<QString, QImage> &memory()
{
    // Cost in kilobytes: about 64 MB of decoded pictures.
    static QCache<QString, QImage> cache(64 * 1024);
    return cache;
}

} // namespace

std::optional<QImage> decodedImage(const QString &url)
{
    // The cache owns the object and may delete it on a later insert, so callers get a copy.
    if (const QImage *hit = memory().object(url))
        return *hit;
    return std::nullopt;
}

QCoro::Task<QImage> loadImage(QString url)
{
    if (auto hit = decodedImage(url))
        co_return *hit;
    const QUrl address(url);
    if (url.isEmpty() || !address.isValid())
        throw PlatformError(PlatformError::Kind::Invalid, QStringLiteral("Not a picture address"));
    auto images = platform().images;
    if (!images)
        throw PlatformError(PlatformError::Kind::Internal, QStringLiteral("The image cache is not open"));
    const QByteArray bytes = co_await images->fetch(address);
    QImage image = QImage::fromData(bytes);
    if (image.isNull())
        throw PlatformError(PlatformError::Kind::Invalid, QStringLiteral("Not a picture"));
    // The cache takes ownership of the new QImage. The floor of 1 gives pictures under 1 KB a cost
    // too; 40000 bytes cost 39.
    memory().insert(url, new QImage(image), qMax<qsizetype>(1, image.sizeInBytes() / 1024));
    co_return image;
}

} // namespace velmo

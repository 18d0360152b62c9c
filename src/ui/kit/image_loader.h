#pragma once

#include <QCoroTask>
#include <QImage>
#include <QString>

#include <optional>

namespace velmo {

// Pictures by URL for the widgets: decoded pictures are kept in memory, their
// bytes come from the platform's image cache (so each is fetched only once).
// Throws PlatformError when the picture cannot be had or is not a picture.
QCoro::Task<QImage> loadImage(QString url);
// The decoded picture when it is already in memory.
std::optional<QImage> decodedImage(const QString &url);

} // namespace velmo

/*
 * Paints rounded boxes with a blurred drop shadow. The shadow is made by drawing the box into an
 * alpha mask, blurring the mask with repeated box blurs and using it to cut out a sheet of the
 * shadow colour. The finished image is cached, so repainting a box of the same size costs one
 * image draw. The functions here share a static cache without a lock, and QImage painting and
 * drawing both rely on shadowExtent() for the same margin.
 */
#include "constants/box_decorations.h"

#include <QCache>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <vector>

namespace velmo {

namespace {

// The blur of a shadow is given as a radius; the Gaussian it stands for has
// sigma = radius / sqrt(3) + 0.5. Three box blurs of width 2r+1 approximate it.
int boxRadiusFor(qreal blur, qreal devicePixelRatio)
{
    // Three boxes of width w have variance (w * w - 1) / 4, hence w = sqrt(4 * sigma^2 + 1). Blur
    // 6 at ratio 1 gives sigma 3.96, width 7.99 and radius 3.
    if (blur <= 0)
        return 0;
    const qreal sigma = (blur * 0.57735 + 0.5) * devicePixelRatio;
    const qreal width = std::sqrt(4 * sigma * sigma + 1);
    return qMax(1, qRound((width - 1) / 2));
}

// One box-blur pass over every row (horizontal) or column of an 8-bit alpha image.
void boxBlurPass(QImage &image, int r, bool horizontal)
{
    const int w = image.width();
    const int h = image.height();
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    const int window = 2 * r + 1;
    // The blur writes in place, so it reads from this copy; otherwise already blurred pixels would
    // enter later sums.
    std::vector<uchar> line(static_cast<size_t>(length));
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> uchar & {
            return horizontal ? image.scanLine(l)[i] : image.scanLine(i)[l];
        };
        for (int i = 0; i < length; ++i)
            line[static_cast<size_t>(i)] = at(i);
        int sum = 0;
        for (int i = -r; i <= r; ++i)
            sum += (i >= 0 && i < length) ? line[static_cast<size_t>(i)] : 0;
        for (int i = 0; i < length; ++i) {
            at(i) = static_cast<uchar>((sum + window / 2) / window);
            const int out = i - r;
            const int in = i + r + 1;
            if (out >= 0)
                sum -= line[static_cast<size_t>(out)];
            if (in < length)
                sum += line[static_cast<size_t>(in)];
        }
    }
}

QString cacheKey(const QSizeF &size, const BoxDecoration &d, qreal dpr)
{
    // Fill and offset are left out because they don't affect the image: the offset is applied when
    // drawing. Any new field that changes the shadow's pixels must be added here.
    return QStringLiteral("%1x%2|%3|%4|%5|%6")
        .arg(size.width())
        .arg(size.height())
        .arg(d.radius)
        .arg(d.shadowBlur)
        .arg(d.shadowColor.rgba())
        .arg(dpr);
}

} // namespace

qreal shadowExtent(const BoxDecoration &decoration)
{
    // Each of the three passes spreads by the radius, plus one pixel to spare: blur 6 gives 3 * 3
    // + 1 = 10.
    return 3.0 * boxRadiusFor(decoration.shadowBlur, 1.0) + 1.0;
}

QImage boxShadowImage(const QSizeF &boxSize, const BoxDecoration &decoration, qreal devicePixelRatio)
{
    static QCache<QString, QImage> cache(256);
    const QString key = cacheKey(boxSize, decoration, devicePixelRatio);
    if (const QImage *hit = cache.object(key))
        return *hit;

    const qreal extent = shadowExtent(decoration);
    const QSizeF logical(boxSize.width() + 2 * extent, boxSize.height() + 2 * extent);
    const QSize device(qCeil(logical.width() * devicePixelRatio), qCeil(logical.height() * devicePixelRatio));
    if (device.isEmpty())
        return {};

    QImage mask(device, QImage::Format_Alpha8);
    mask.fill(0);
    {
        // The scope ends the painter before the blur writes to the mask's pixels directly.
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(devicePixelRatio, devicePixelRatio);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 255));
        p.drawRoundedRect(QRectF(QPointF(extent, extent), boxSize), decoration.radius, decoration.radius);
    }
    const int r = boxRadiusFor(decoration.shadowBlur, devicePixelRatio);
    for (int pass = 0; pass < 3 && r > 0; ++pass) {
        boxBlurPass(mask, r, true);
        boxBlurPass(mask, r, false);
    }

    QImage shadow(device, QImage::Format_ARGB32_Premultiplied);
    shadow.fill(decoration.shadowColor);
    {
        QPainter p(&shadow);
        // DestinationIn keeps the colour in proportion to the mask's alpha, so the blur becomes
        // the shadow's opacity.
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawImage(0, 0, mask);
    }
    // Set after compositing, as an earlier ratio would scale the mask while it is drawn.
    shadow.setDevicePixelRatio(devicePixelRatio);
    cache.insert(key, new QImage(shadow));
    return shadow;
}

void paintBoxShadow(QPainter &painter, const QRectF &box, const BoxDecoration &decoration)
{
    if (decoration.shadowColor.alpha() == 0 || box.isEmpty())
        return;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QImage shadow = boxShadowImage(box.size(), decoration, dpr);
    const qreal extent = shadowExtent(decoration);
    // A box at (20, 20) with offset (0, 3) and extent 10 has its image placed at (10, 13).
    painter.drawImage(box.topLeft() + decoration.shadowOffset - QPointF(extent, extent), shadow);
}

void paintBoxDecoration(QPainter &painter, const QRectF &box, const BoxDecoration &decoration)
{
    // The shadow goes first because its image also covers the area under the box.
    paintBoxShadow(painter, box, decoration);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(decoration.fill);
    painter.drawRoundedRect(box, decoration.radius, decoration.radius);
    painter.restore();
}

} // namespace velmo

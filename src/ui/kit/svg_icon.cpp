/*
 * Draws SVG files into pixmaps and shows them in a small widget. SvgIcon keeps only the path,
 * size, tint and opacity; each paint asks renderSvg for the pixmap, which normally comes from the
 * application-wide QPixmapCache. The two size helpers read the file's own dimensions so that
 * callers can pick a size with the right proportions.
 */
#include "kit/svg_icon.h"

#include "kit/accessible_role.h"
#include "kit/resources.h"

#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

namespace velmo {

QPixmap renderSvg(const QString &path, const QSize &size, const std::optional<QColor> &tint, qreal devicePixelRatio)
{
    if (size.isEmpty())
        return {};
    // Everything that changes the pixels must be part of the key, or one variant would be served
    // for another. The tint goes in with its alpha, and "-" stands for no tint.
    const QString key = QStringLiteral("svg|%1|%2x%3|%4|%5")
                            .arg(path)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(tint ? QString::number(tint->rgba(), 16) : QStringLiteral("-"))
                            .arg(devicePixelRatio);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;
    initResources();

    QSvgRenderer renderer(path);
    // A failure is not cached, so an unreadable path is loaded again on the next call.
    if (!renderer.isValid())
        return {};
    // The image is in device pixels: a 24x24 icon at ratio 1.5 becomes 36x36. Setting the ratio on
    // the pixmap below makes it draw at 24x24 again.
    QImage image((QSizeF(size) * devicePixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(image.size())));
        if (tint) {
            // SourceIn multiplies the tint by the alpha already drawn, so empty areas stay empty
            // and soft edges stay soft.
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(image.rect(), *tint);
        }
    }
    // The inner block has ended the painter by now, so the image is complete before it is
    // converted.
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

QSizeF svgNaturalSize(const QString &path)
{
    initResources();
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return {};
    const QSize def = renderer.defaultSize();
    if (!def.isEmpty())
        return def;
    return renderer.viewBoxF().size();
}

QSize svgSizeForHeight(const QString &path, qreal height)
{
    // A 48x24 picture at height 20 gives 40x20. Without a usable natural size the result is a
    // square of the given height.
    const QSizeF natural = svgNaturalSize(path);
    if (natural.isEmpty())
        return QSize(qRound(height), qRound(height));
    return QSize(qRound(height * natural.width() / natural.height()), qRound(height));
}

SvgIcon::SvgIcon(const QString &path, const QSize &iconSize, std::optional<QColor> tint, QWidget *parent)
    : QWidget(parent), m_path(path), m_iconSize(iconSize), m_tint(std::move(tint))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleRole(this, QAccessible::Graphic);
}

void SvgIcon::setIconSize(const QSize &size)
{
    if (size == m_iconSize)
        return;
    m_iconSize = size;
    // The size hint is the icon size, so the parent layout has to be told; tint and opacity
    // changes need only a repaint.
    updateGeometry();
    update();
}

void SvgIcon::setTint(std::optional<QColor> tint)
{
    if (tint == m_tint)
        return;
    m_tint = std::move(tint);
    update();
}

void SvgIcon::setOpacity(qreal opacity)
{
    if (qFuzzyCompare(opacity, m_opacity))
        return;
    m_opacity = opacity;
    update();
}

void SvgIcon::paintEvent(QPaintEvent *)
{
    const QPixmap pixmap = renderSvg(m_path, m_iconSize, m_tint, devicePixelRatioF());
    if (pixmap.isNull())
        return;
    QPainter p(this);
    // Opacity is applied while drawing and stays out of the cache key, so fading an icon adds no
    // cache entries.
    p.setOpacity(m_opacity);
    const QPointF topLeft((width() - m_iconSize.width()) / 2.0, (height() - m_iconSize.height()) / 2.0);
    p.drawPixmap(topLeft, pixmap);
}

} // namespace velmo

/*
 * Renders a font glyph into pixmaps at single and double pixel density and bundles them in one
 * QIcon.
 */
#include "kit/glyph_icon.h"

#include "constants/icons.h"
#include "kit/fonts.h"

#include <QPainter>
#include <QPixmap>

namespace velmo {

QIcon glyphIcon(char16_t codePoint, const QColor &color, int size)
{
    QIcon icon;
    for (const qreal ratio : {1.0, 2.0}) {
        // Size 24 gives 24 and 48 pixels a side; the device pixel ratio keeps the drawing
        // coordinates at 24 in both.
        QPixmap pixmap(QSize(size, size) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(materialIcons(size));
        p.setPen(color);
        p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, icons::glyph(codePoint));
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace velmo

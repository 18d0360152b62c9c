#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>

class QPainter;

namespace velmo {

// A filled rounded box with a soft drop shadow, shared by every screen that draws boxes.
struct BoxDecoration {
    QColor fill;
    qreal radius = 0;
    QColor shadowColor;
    QPointF shadowOffset;
    qreal shadowBlur = 0;

    bool operator==(const BoxDecoration &) const = default;
};

inline const BoxDecoration lightThemeBoxDecoration{
    QColor::fromRgba(0xFFFFFFFF), 10, QColor::fromRgba(0x29000000), {0, 3}, 6};
inline const BoxDecoration darkThemeBoxDecoration{
    QColor::fromRgba(0x73000000), 10, QColor::fromRgba(0x29000000), {0, 3}, 6};
inline const BoxDecoration brownishBoxDecoration{
    QColor::fromRgba(0xFF958890), 12, QColor::fromRgba(0x3B000000), {0, 3}, 9};

// How far the blurred shadow reaches beyond the box on each side (before the offset).
qreal shadowExtent(const BoxDecoration &decoration);

// The blurred shadow of a box of the given size, shadowExtent() larger on every
// side, at the given device pixel ratio. Cached by size and decoration.
QImage boxShadowImage(const QSizeF &boxSize, const BoxDecoration &decoration, qreal devicePixelRatio);

// Paints the shadow (outside box, shifted by the offset) and then the fill.
void paintBoxDecoration(QPainter &painter, const QRectF &box, const BoxDecoration &decoration);
// Paints only the shadow of the box.
void paintBoxShadow(QPainter &painter, const QRectF &box, const BoxDecoration &decoration);

} // namespace velmo

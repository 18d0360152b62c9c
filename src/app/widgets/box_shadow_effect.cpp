/*
 * Draws a box's shadow under its source widget as a Qt graphics effect, refreshing bounds and
 * painting when the decoration changes.
 */
#include "widgets/box_shadow_effect.h"

#include <QPainter>

namespace velmo {

BoxShadowEffect::BoxShadowEffect(const BoxDecoration &decoration, QObject *parent)
    : QGraphicsEffect(parent), m_decoration(decoration)
{
}

void BoxShadowEffect::setDecoration(const BoxDecoration &decoration)
{
    if (decoration == m_decoration)
        return;
    m_decoration = decoration;
    updateBoundingRect();
    update();
}

QRectF BoxShadowEffect::boundingRectFor(const QRectF &rect) const
{
    const qreal e = shadowExtent(m_decoration);
    // Uniting keeps the source covered: x 0 to 100, offset 30 and extent 10 give 0 to 140.
    return rect.united(rect.translated(m_decoration.shadowOffset).adjusted(-e, -e, e, e));
}

void BoxShadowEffect::draw(QPainter *painter)
{
    const QRectF box = sourceBoundingRect(Qt::LogicalCoordinates);
    paintBoxShadow(*painter, box, m_decoration);
    drawSource(painter);
}

} // namespace velmo

#include "kit/box_shadow_effect.h"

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
    return rect.united(rect.translated(m_decoration.shadowOffset).adjusted(-e, -e, e, e));
}

void BoxShadowEffect::draw(QPainter *painter)
{
    // The source goes through its own pixmap, so that boxes inside boxes (each
    // with its shadow) never paint on one device with two painters.
    QPoint offset;
    const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (source.isNull())
        return;
    const QRectF box(offset, source.deviceIndependentSize());
    paintBoxShadow(*painter, box, m_decoration);
    painter->drawPixmap(offset, source);
}

} // namespace velmo

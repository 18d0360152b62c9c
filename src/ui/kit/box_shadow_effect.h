#pragma once

#include "constants/box_decorations.h"

#include <QGraphicsEffect>

namespace velmo {

// Draws a decoration's blurred drop shadow around the widget it is set on, outside
// the widget's own rectangle (like a box shadow), then the widget itself.
class BoxShadowEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit BoxShadowEffect(const BoxDecoration &decoration, QObject *parent = nullptr);

    void setDecoration(const BoxDecoration &decoration);
    const BoxDecoration &decoration() const { return m_decoration; }

    QRectF boundingRectFor(const QRectF &rect) const override;

protected:
    void draw(QPainter *painter) override;

private:
    BoxDecoration m_decoration;
};

} // namespace velmo

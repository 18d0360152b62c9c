/*
 * Wraps a callback in a button that paints nothing but a keyboard focus ring. The stored action
 * decides whether the button is enabled, and an inner layout, if present, decides its size.
 */
#include "kit/tap_area.h"

#include "constants/colors.h"
#include "kit/focus_ring.h"

#include <QLayout>
#include <QPainter>

namespace velmo {

TapArea::TapArea(const QString &accessibleName, std::function<void()> action, QWidget *parent)
    : QAbstractButton(parent)
{
    setAccessibleName(accessibleName);
    setFocusPolicy(Qt::TabFocus);
    // Looks up m_action at click time, so setAction can swap it without reconnecting.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
    setAction(std::move(action));
}

void TapArea::setAction(std::function<void()> action)
{
    m_action = std::move(action);
    setEnabled(bool(m_action));
    setCursor(m_action ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

QSize TapArea::sizeHint() const
{
    return layout() ? layout()->sizeHint() : QSize(24, 24);
}

QSize TapArea::minimumSizeHint() const
{
    return layout() ? layout()->minimumSize() : QSize(0, 0);
}

void TapArea::paintEvent(QPaintEvent *)
{
    if (!showsFocusRing(this))
        return;
    // Keyboard focus ring only; the children draw everything else.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor ring = colors::accent;
    ring.setAlpha(160);
    p.setPen(QPen(ring, 2, Qt::DotLine));
    // The 2 pixel pen is centred on its path, so insetting by 1 keeps the whole stroke inside the
    // widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
}

} // namespace velmo

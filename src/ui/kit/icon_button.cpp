/*
 * Paints a font glyph as a round button and runs a stored callback when clicked. The one colour
 * serves glyph, hover circle and focus ring, so setColor() restyles all three with a single
 * repaint. The accessible name doubles as the tooltip.
 */
#include "kit/icon_button.h"

#include "constants/icons.h"
#include "kit/focus_ring.h"
#include "kit/fonts.h"
#include "kit/plain_tool_tip.h"

#include <QPainter>

namespace velmo {

IconButton::IconButton(char16_t glyph, int glyphSize, const QColor &color, const QString &accessibleName,
                       std::function<void()> action, QWidget *parent)
    : QAbstractButton(parent), m_glyph(glyph), m_glyphSize(glyphSize), m_color(color), m_action(std::move(action))
{
    setAccessibleName(accessibleName);
    setToolTip(plainToolTip(accessibleName));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // Makes Qt repaint when the mouse enters or leaves, which the underMouse() test in
    // paintEvent() relies on.
    setAttribute(Qt::WA_Hover);
    setFixedSize(sizeHint());
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The action is optional, and calling an empty std::function would throw.
        if (m_action)
            m_action();
    });
}

void IconButton::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void IconButton::setGlyph(char16_t glyph)
{
    if (glyph == m_glyph)
        return;
    m_glyph = glyph;
    update();
}

QSize IconButton::sizeHint() const
{
    // Leaves 8 pixels around the glyph on each side: a glyph of 24 gives a button of 40.
    const int side = m_glyphSize + 16;
    return {side, side};
}

void IconButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (underMouse() || isDown()) {
        QColor under = m_color;
        // Pressed takes precedence over hover and gives the stronger tint.
        under.setAlphaF(isDown() ? 0.24f : 0.14f);
        p.setPen(Qt::NoPen);
        p.setBrush(under);
        p.drawEllipse(circle);
    }
    if (showsFocusRing(this)) {
        p.setPen(QPen(m_color, 1.5, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(circle);
    }
    // The steps above may have left no pen or a dotted one, so the pen is set again for the text.
    p.setPen(m_color);
    p.setFont(materialIcons(m_glyphSize));
    p.drawText(rect(), Qt::AlignCenter, icons::glyph(m_glyph));
}

} // namespace velmo

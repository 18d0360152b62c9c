/*
 * Paints a rounded fill itself and leaves the shadow to a graphics effect on the same widget. Both
 * keep their own decoration, so later changes go through setDecoration(), which updates the two
 * together.
 */
#include "kit/decorated_box.h"

#include "kit/box_shadow_effect.h"
#include "kit/current_theme.h"

#include <QPainter>

namespace velmo {

DecoratedBox::DecoratedBox(const BoxDecoration &decoration, QWidget *parent)
    : QWidget(parent), m_decoration(decoration), m_shadow(new BoxShadowEffect(decoration, this))
{
    setGraphicsEffect(m_shadow);
    // The observer is registered once for the box's lifetime, so the flag is tested at each theme
    // change; following can then be turned on or off freely.
    observeTheme(this, [this] {
        if (m_followsTheme)
            setDecoration(themeBoxDecoration());
    });
}

DecoratedBox *DecoratedBox::themed(QWidget *parent)
{
    auto *box = new DecoratedBox(themeBoxDecoration(), parent);
    box->setFollowsTheme(true);
    return box;
}

void DecoratedBox::setDecoration(const BoxDecoration &decoration)
{
    if (decoration == m_decoration)
        return;
    m_decoration = decoration;
    m_shadow->setDecoration(decoration);
    update();
}

void DecoratedBox::setFollowsTheme(bool follows)
{
    m_followsTheme = follows;
    // Catches up at once with the theme now on, since the observer reports only later changes.
    if (follows)
        setDecoration(themeBoxDecoration());
}

void DecoratedBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_decoration.fill);
    p.drawRoundedRect(QRectF(rect()), m_decoration.radius, m_decoration.radius);
}

} // namespace velmo

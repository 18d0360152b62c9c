/*
 * Draws a sliding toggle whose look depends on one number, m_position, running from 0 to 1. A
 * change of the checked state, by the user or through setOn(), ends in animateTo(); the animation
 * writes each step into m_position and asks for a repaint, and paintEvent() derives both track
 * colour and knob place from it.
 */
#include "kit/dark_mode_switch.h"

#include "constants/colors.h"
#include "constants/drawer_sizes.h"
#include "kit/focus_ring.h"

#include <QPainter>
#include <QVariantAnimation>

namespace velmo {

namespace ui = sizes::drawer;

DarkModeSwitch::DarkModeSwitch(bool on, QWidget *parent)
    : QAbstractButton(parent), m_position(on ? 1 : 0), m_animation(new QVariantAnimation(this))
{
    setCheckable(true);
    setChecked(on);
    setFixedSize(ui::switchWidth, ui::switchHeight);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    m_animation->setDuration(ui::switchAnimationMs);
    m_animation->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_position = value.toReal();
        update();
    });
    // Connected after setChecked() above, so a switch created as on appears in its end position
    // without sliding there.
    connect(this, &QAbstractButton::toggled, this, &DarkModeSwitch::animateTo);
}

void DarkModeSwitch::setOn(bool on)
{
    if (isChecked() == on)
        return;
    // With signals blocked, toggled() cannot reach animateTo(), so the slide is started by hand
    // below.
    const QSignalBlocker quiet(this);
    setChecked(on);
    animateTo(on);
}

QSize DarkModeSwitch::sizeHint() const
{
    return {ui::switchWidth, ui::switchHeight};
}

void DarkModeSwitch::animateTo(bool on)
{
    m_animation->stop();
    // Starting from the current position lets a toggle in mid-slide turn back without a jump.
    m_animation->setStartValue(m_position);
    m_animation->setEndValue(on ? 1.0 : 0.0);
    m_animation->start();
}

void DarkModeSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = track.height() / 2;
    const QColor off = colors::grey;
    const QColor on = colors::darkAccent;
    const auto mix = [this](int a, int b) { return int(a + (b - a) * m_position); };
    const QColor fill(mix(off.red(), on.red()), mix(off.green(), on.green()), mix(off.blue(), on.blue()));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(track, radius, radius);

    const qreal inset = 3;
    const qreal knob = track.height() - 2 * inset;
    // At 80 x 30 the track is 78 x 28 from (1, 1) and the knob is 22 wide, so x runs from 4 to 54,
    // which leaves the same inset of 3 at both ends.
    const qreal x = track.left() + inset + (track.width() - knob - 2 * inset) * m_position;
    p.setBrush(colors::white);
    p.drawEllipse(QRectF(x, track.top() + inset, knob, knob));

    if (showsFocusRing(this)) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(colors::white, 1.5, Qt::DotLine));
        p.drawRoundedRect(track.adjusted(-0.5, -0.5, 0.5, 0.5), radius, radius);
    }
}

} // namespace velmo

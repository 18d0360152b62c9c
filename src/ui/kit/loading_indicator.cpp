/*
 * Paints a ring of dots whose brightness runs round the circle. An endless animation moves m_phase
 * from 0 to 1, each change requests a repaint, and paintEvent() derives every dot's opacity from
 * that phase alone. The show and hide events start and stop the animation, so a hidden indicator
 * causes no timer work.
 */
#include "kit/loading_indicator.h"

#include "constants/colors.h"
#include "constants/sizes.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace velmo {

namespace {
constexpr int kDots = 12;
}

LoadingIndicator::LoadingIndicator(std::optional<QColor> color, QWidget *parent)
    : QWidget(parent), m_color(color.value_or(colors::darkAccent)), m_animation(new QVariantAnimation(this))
{
    setAccessibleName(QStringLiteral("Loading"));
    // Clicks pass through to whatever lies beneath, so the indicator can be laid over a live
    // widget.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(sizes::loadingCycleMs);
    // A loop count of -1 repeats until stop() is called.
    m_animation->setLoopCount(-1);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_phase = value.toReal();
        update();
    });
}

void LoadingIndicator::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

bool LoadingIndicator::isAnimating() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

QSize LoadingIndicator::sizeHint() const
{
    return {sizes::loadingIndicatorSize, sizes::loadingIndicatorSize};
}

void LoadingIndicator::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_animation->start();
}

void LoadingIndicator::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_animation->stop();
}

void LoadingIndicator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const qreal size = sizes::loadingIndicatorSize;
    const qreal dot = size * 0.075;
    // Pulling the orbit in by one dot radius keeps the dots inside the size: for 50 the radius is
    // 3.75 and the orbit 21.25, which together reach 25.
    const qreal orbit = size / 2 - dot;
    const QPointF centre(width() / 2.0, height() / 2.0);
    for (int i = 0; i < kDots; ++i) {
        // Each dot lights up in turn and fades out over the rest of the turn.
        const qreal lit = std::fmod(m_phase - qreal(i) / kDots + 1.0, 1.0);
        QColor c = m_color;
        // Opacity falls from full to 12 % of the colour's own alpha. At phase 0.25 dot 3 has lit 0
        // and is full, dot 2 has lit 0.083 and gets about 0.93, and dot 4 has lit 0.917 and gets
        // about 0.19.
        c.setAlphaF(float(m_color.alphaF() * (0.12 + 0.88 * (1.0 - lit))));
        p.setBrush(c);
        // The quarter turn back puts dot 0 at the top; as y grows downwards, the following dots
        // run clockwise.
        const qreal angle = 2 * M_PI * i / kDots - M_PI / 2;
        const QPointF at = centre + QPointF(std::cos(angle), std::sin(angle)) * orbit;
        p.drawEllipse(at, dot, dot);
    }
}

} // namespace velmo

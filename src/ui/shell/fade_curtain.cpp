/*
 * Covers a widget with a picture that fades from opaque to clear. Construction prepares the
 * animation, and nothing shows until start(), after which each animation step stores the opacity
 * and asks for a repaint.
 */
#include "shell/fade_curtain.h"

#include <QEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace velmo {

FadeCurtain::FadeCurtain(QWidget *over, QPixmap picture, int durationMs)
    : QWidget(over), m_picture(std::move(picture)), m_animation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("fadeCurtain"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(over->rect());
    // A child is not resized with its parent outside a layout, so the curtain watches for the
    // parent's resize events.
    over->installEventFilter(this);
    m_animation->setDuration(durationMs);
    m_animation->setStartValue(1.0);
    m_animation->setEndValue(0.0);
    m_animation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_opacity = v.toReal();
        update();
    });
    connect(m_animation, &QVariantAnimation::finished, this, &QObject::deleteLater);
}

void FadeCurtain::start()
{
    show();
    // Raised above siblings that were added to the parent after the curtain.
    raise();
    m_animation->start();
}

bool FadeCurtain::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void FadeCurtain::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setOpacity(m_opacity);
    // The picture is stretched to the current size, so it still covers everything after a resize.
    p.drawPixmap(rect(), m_picture);
}

} // namespace velmo

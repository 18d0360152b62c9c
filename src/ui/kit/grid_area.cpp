/*
 * Sizes a content widget as a share of the window and animates its height when the scroll state
 * flips. Window resizes go to relayout() and state changes to setAtTop(); both take their goal
 * from targetHeight(). Each height set here leads to resizeEvent(), which stretches the content
 * over the whole area.
 */
#include "kit/grid_area.h"

#include "constants/tile_grids.h"
#include "kit/screen_size.h"

#include <QEasingCurve>
#include <QVariantAnimation>

namespace velmo {

GridArea::GridArea(QWidget *content, qreal widthShare, qreal heightAtTop, qreal heightScrolled, QWidget *parent)
    : QWidget(parent), m_content(content), m_widthShare(widthShare), m_heightAtTop(heightAtTop),
      m_heightScrolled(heightScrolled), m_animation(new QVariantAnimation(this))
{
    m_content->setParent(this);
    m_animation->setDuration(gridlook::areaHeightAnimationMs);
    m_animation->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setFixedHeight(value.toInt()); });
    onScreenResize(this, [this] { relayout(); });
    relayout();
}

int GridArea::targetHeight() const
{
    return qMax(1, qRound(screenHeight(this) * (m_atTop ? m_heightAtTop : m_heightScrolled)));
}

bool GridArea::isAnimating() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

void GridArea::setAtTop(bool atTop)
{
    if (atTop == m_atTop)
        return;
    // Set before targetHeight() is called below, because that function picks the share by this
    // flag.
    m_atTop = atTop;
    m_animation->stop();
    // Starts from the height shown now, so a change during a running slide continues smoothly.
    m_animation->setStartValue(height());
    m_animation->setEndValue(targetHeight());
    m_animation->start();
}

void GridArea::relayout()
{
    setFixedWidth(qMax(1, qRound(screenWidth(this) * m_widthShare)));
    // While a slide runs, only its goal is moved; setting the height directly would make it jump
    // and be overwritten by the next step.
    if (!isAnimating())
        setFixedHeight(targetHeight());
    else
        m_animation->setEndValue(targetHeight());
}

QSize GridArea::sizeHint() const
{
    return {qRound(screenWidth(this) * m_widthShare), targetHeight()};
}

void GridArea::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_content->setGeometry(rect());
}

} // namespace velmo

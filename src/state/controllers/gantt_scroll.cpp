/*
 * Keeps a scroll offset between 0 and content minus viewport and mirrors it across a group. Jumps,
 * animation frames and extent changes all end in apply(), which emits offsetChanged only on a real
 * change. A ScrollGroup listens to that signal and passes the offset on through jumpTo().
 */
#include "controllers/gantt_scroll.h"

#include <algorithm>

namespace velmo {

double ScrollPosition::maxOffset() const
{
    return std::max(0.0, m_content - m_viewport);
}

void ScrollPosition::setContentExtent(double content)
{
    if (content == m_content)
        return;
    m_content = content;
    Q_EMIT extentsChanged();
    // Holds the old offset to the new range: with a viewport of 400, offset 600 drops to 300 when
    // the content shrinks from 1000 to 700.
    apply(m_offset);
}

void ScrollPosition::setViewportExtent(double viewport)
{
    if (viewport == m_viewport)
        return;
    m_viewport = viewport;
    Q_EMIT extentsChanged();
    apply(m_offset);
}

void ScrollPosition::jumpTo(double offset)
{
    // A running animation would overwrite the new offset at its next frame.
    if (m_animation)
        m_animation->stop();
    apply(offset);
}

void ScrollPosition::animateTo(double offset, int durationMs, const QEasingCurve &curve)
{
    if (m_animation)
        m_animation->stop();
    auto *animation = new QVariantAnimation(this);
    animation->setStartValue(m_offset);
    animation->setEndValue(std::clamp(offset, 0.0, maxOffset()));
    animation->setDuration(durationMs);
    animation->setEasingCurve(curve);
    connect(animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { apply(value.toDouble()); });
    // The animation deletes itself once stopped; the QPointer then turns null, so later checks
    // never touch a freed object.
    m_animation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

bool ScrollPosition::isAnimating() const
{
    return m_animation && m_animation->state() == QAbstractAnimation::Running;
}

void ScrollPosition::apply(double offset)
{
    const double clamped = std::clamp(offset, 0.0, maxOffset());
    if (clamped == m_offset)
        return;
    m_offset = clamped;
    Q_EMIT offsetChanged(m_offset);
}

std::shared_ptr<ScrollPosition> ScrollGroup::makePosition()
{
    auto position = std::make_shared<ScrollPosition>();
    std::erase_if(m_positions, [](const auto &weak) { return weak.expired(); });
    m_positions.push_back(position);
    ScrollPosition *raw = position.get();
    // Capturing the raw pointer keeps the position from owning itself; the connection ends when
    // the position is destroyed.
    connect(raw, &ScrollPosition::offsetChanged, this, [this, raw](double offset) { follow(raw, offset); });
    return position;
}

void ScrollGroup::follow(ScrollPosition *leader, double offset)
{
    // jumpTo() below emits offsetChanged, which leads back here. The flag ends that recursion, so
    // a follower clamped to a shorter range can't pull the leader back.
    if (m_following)
        return;
    m_following = true;
    for (const auto &weak : m_positions) {
        if (auto position = weak.lock(); position && position.get() != leader)
            position->jumpTo(offset);
    }
    m_following = false;
}

} // namespace velmo

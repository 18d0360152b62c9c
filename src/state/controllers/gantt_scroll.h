#pragma once

#include <QEasingCurve>
#include <QObject>
#include <QPointer>
#include <QVariantAnimation>

#include <memory>
#include <vector>

namespace velmo {

// One scroll offset along one axis, shared by the widgets that draw it. The
// widget that shows the content tells the extents; the offset stays within them.
class ScrollPosition : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    double offset() const { return m_offset; }
    double contentExtent() const { return m_content; }
    double viewportExtent() const { return m_viewport; }
    double maxOffset() const;

    void setContentExtent(double content);
    void setViewportExtent(double viewport);
    // Moves at once (and ends a running animation).
    void jumpTo(double offset);
    void animateTo(double offset, int durationMs, const QEasingCurve &curve);
    bool isAnimating() const;

Q_SIGNALS:
    void offsetChanged(double offset);
    void extentsChanged();

private:
    void apply(double offset);

    double m_offset = 0;
    double m_content = 0;
    double m_viewport = 0;
    QPointer<QVariantAnimation> m_animation;
};

// Keeps the offsets of its positions equal: moving one moves the others.
class ScrollGroup : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    std::shared_ptr<ScrollPosition> makePosition();

private:
    void follow(ScrollPosition *leader, double offset);

    std::vector<std::weak_ptr<ScrollPosition>> m_positions;
    bool m_following = false;
};

} // namespace velmo

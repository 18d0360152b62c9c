#pragma once

#include <QInputDevice>
#include <QPointingDevice>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>

class QAbstractScrollArea;
class QMouseEvent;
class QScroller;
class QWidget;

namespace velmo {

// The scroll behaviour of the whole application: lists and scroll areas can be
// scrolled by dragging them with the mouse, a finger or a stylus (not with a
// trackpad, whose scrolling comes as wheel turns), flicked, and bounce at their
// ends.
//
// Installed once on the application, it watches left-button presses. A press
// is delivered as usual; only when the pointer then moves beyond the drag
// distance does the innermost scroll area that can scroll along the movement
// take over: the pressed control gets a release outside itself (so it does not
// click) and a QScroller drives the area from then on. A click therefore
// clicks, and nothing is delayed.
//
// Left alone: text fields and text editors (dragging selects text), sliders,
// spin boxes, item views that drag their items, popups, and every widget
// (and what lies inside it) whose "velmoDragScroll" property is false — set it
// with setDragScroll(widget, false) on a widget that handles drags itself, such
// as the timeline's chart; the property is read again when the drag begins, so
// a widget may turn it off in its own press handler. setDragScroll(widget,
// true) lets an area that would be left alone drag-scroll.
class MyCustomScrollBehavior : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kProperty = "velmoDragScroll";

    // Starts watching the application's events; stops when destroyed.
    explicit MyCustomScrollBehavior(QObject *parent = nullptr);
    ~MyCustomScrollBehavior() override;

    static void setDragScroll(QWidget *widget, bool enabled);
    // Whether a pointer of this kind scrolls content by dragging: touch, mouse and stylus do.
    static bool dragsWith(QInputDevice::DeviceType type);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Press {
        bool active = false;
        bool delivered = false;
        bool dragging = false;
        QPointer<QWidget> target;
        QPointF pressGlobal;
        qint64 pressTime = 0;
        QPointer<QAbstractScrollArea> area;
        const QPointingDevice *device = nullptr;
    };

    bool isTracked(QObject *receiver) const;
    bool onPress(QWidget *widget, QMouseEvent *event);
    bool onMove(QMouseEvent *event);
    bool onRelease(QMouseEvent *event);
    // timestamp: the input event's own time (the scroller measures velocity with it).
    bool beginDrag(QPointF global, qint64 timestamp);
    void cancelPress();
    QPointF viewportPos(QPointF global) const;
    static void configure(QScroller *scroller);

    Press m_press;
    bool m_sending = false;
};

} // namespace velmo

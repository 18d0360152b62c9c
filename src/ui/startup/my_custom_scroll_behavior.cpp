#include "startup/my_custom_scroll_behavior.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QScroller>
#include <QScrollerProperties>
#include <QTextEdit>

namespace velmo {

namespace {

// Whether the widget handles left-button drags itself, so that neither it nor
// the areas around it may take them over. An explicit property decides first.
bool handlesDragsItself(const QWidget *w)
{
    const QVariant explicitChoice = w->property(MyCustomScrollBehavior::kProperty);
    if (explicitChoice.isValid())
        return !explicitChoice.toBool();
    if (qobject_cast<const QLineEdit *>(w) || qobject_cast<const QTextEdit *>(w)
        || qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QAbstractSlider *>(w)
        || qobject_cast<const QAbstractSpinBox *>(w))
        return true;
    if (const auto *view = qobject_cast<const QAbstractItemView *>(w))
        return view->dragEnabled();
    return false;
}

// The scroll area whose viewport w is.
QAbstractScrollArea *areaOfViewport(QWidget *w)
{
    auto *area = qobject_cast<QAbstractScrollArea *>(w->parentWidget());
    return area && area->viewport() == w ? area : nullptr;
}

// The scroll areas that may take over a drag starting on widget, innermost first.
QList<QPointer<QAbstractScrollArea>> scrollAreasAround(QWidget *widget)
{
    QList<QPointer<QAbstractScrollArea>> areas;
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        if (handlesDragsItself(w))
            break;
        if (QAbstractScrollArea *area = areaOfViewport(w)) {
            if (!handlesDragsItself(area) && area->window()->windowType() != Qt::Popup)
                areas.append(area);
        }
        if (w->isWindow())
            break;
    }
    return areas;
}

bool canScroll(const QAbstractScrollArea *area, Qt::Orientation orientation)
{
    const QScrollBar *bar
        = orientation == Qt::Horizontal ? area->horizontalScrollBar() : area->verticalScrollBar();
    return bar && bar->maximum() > bar->minimum();
}

} // namespace

MyCustomScrollBehavior::MyCustomScrollBehavior(QObject *parent) : QObject(parent)
{
    qApp->installEventFilter(this);
}

MyCustomScrollBehavior::~MyCustomScrollBehavior()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void MyCustomScrollBehavior::setDragScroll(QWidget *widget, bool enabled)
{
    widget->setProperty(kProperty, enabled);
}

bool MyCustomScrollBehavior::dragsWith(QInputDevice::DeviceType type)
{
    switch (type) {
    case QInputDevice::DeviceType::Mouse:
    case QInputDevice::DeviceType::TouchScreen:
    case QInputDevice::DeviceType::Stylus:
    case QInputDevice::DeviceType::Airbrush:
        return true;
    default:
        return false;
    }
}

bool MyCustomScrollBehavior::eventFilter(QObject *watched, QEvent *event)
{
    if (m_sending)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (watched->isWidgetType())
            return onPress(static_cast<QWidget *>(watched), static_cast<QMouseEvent *>(event));
        break;
    case QEvent::MouseMove:
        if (m_press.active && isTracked(watched))
            return onMove(static_cast<QMouseEvent *>(event));
        break;
    case QEvent::MouseButtonRelease:
        if (m_press.active && isTracked(watched))
            return onRelease(static_cast<QMouseEvent *>(event));
        break;
    case QEvent::MouseButtonDblClick:
        return m_press.active && m_press.dragging && isTracked(watched);
    default:
        break;
    }
    return false;
}

bool MyCustomScrollBehavior::isTracked(QObject *receiver) const
{
    // Only events of the pressed widget's own window: in the scaled layout the
    // same pointer event reaches the view showing it first, and the view must
    // see its press, moves and release untouched.
    if (!receiver->isWidgetType() || !m_press.target)
        return false;
    return static_cast<QWidget *>(receiver)->window() == m_press.target->window();
}

bool MyCustomScrollBehavior::onPress(QWidget *widget, QMouseEvent *event)
{
    // The same press passed on to a parent by a widget that ignored it.
    if (m_press.active && m_press.target && widget->isAncestorOf(m_press.target)
        && event->globalPosition() == m_press.pressGlobal)
        return false;
    m_press = Press{};
    if (event->button() != Qt::LeftButton || event->buttons() != Qt::LeftButton)
        return false;
    const QPointingDevice *device = event->pointingDevice();
    if (device && !dragsWith(device->type()))
        return false;

    const QList<QPointer<QAbstractScrollArea>> candidates = scrollAreasAround(widget);
    if (candidates.isEmpty())
        return false;

    m_press.active = true;
    m_press.target = widget;
    m_press.pressGlobal = event->globalPosition();
    m_press.pressTime = qint64(event->timestamp());
    m_press.device = device;

    // A press while an area is still gliding stops it and goes no further.
    bool caught = false;
    for (const auto &area : candidates) {
        if (area && QScroller::hasScroller(area->viewport())) {
            QScroller *scroller = QScroller::scroller(area->viewport());
            if (scroller->state() == QScroller::Scrolling) {
                scroller->stop();
                caught = true;
            }
        }
    }
    m_press.delivered = !caught;
    return caught;
}

bool MyCustomScrollBehavior::onMove(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton)) {
        const bool swallow = m_press.dragging;
        m_press = Press{};
        return swallow;
    }
    if (m_press.dragging) {
        if (!m_press.area) {
            m_press = Press{};
            return true;
        }
        QScroller::scroller(m_press.area->viewport())
            ->handleInput(QScroller::InputMove, viewportPos(event->globalPosition()), qint64(event->timestamp()));
        return true;
    }
    const QPointF delta = event->globalPosition() - m_press.pressGlobal;
    if (delta.manhattanLength() < QApplication::startDragDistance())
        return !m_press.delivered;
    if (beginDrag(event->globalPosition(), qint64(event->timestamp())))
        return true;
    // Nothing can scroll this way: the pressed control keeps the drag.
    const bool swallow = !m_press.delivered;
    m_press = Press{};
    return swallow;
}

bool MyCustomScrollBehavior::onRelease(QMouseEvent *event)
{
    const bool dragging = m_press.dragging;
    const bool swallow = dragging || !m_press.delivered;
    if (dragging && m_press.area) {
        QScroller::scroller(m_press.area->viewport())
            ->handleInput(QScroller::InputRelease, viewportPos(event->globalPosition()),
                          qint64(event->timestamp()));
    }
    m_press = Press{};
    return swallow;
}

bool MyCustomScrollBehavior::beginDrag(QPointF global, qint64 timestamp)
{
    const QPointF delta = global - m_press.pressGlobal;
    const Qt::Orientation axis = qAbs(delta.x()) > qAbs(delta.y()) ? Qt::Horizontal : Qt::Vertical;
    // Asked again: the pressed widget may have turned dragging off when it took the press.
    if (!m_press.target)
        return false;
    const QList<QPointer<QAbstractScrollArea>> candidates = scrollAreasAround(m_press.target);
    QAbstractScrollArea *chosen = nullptr;
    for (const auto &area : candidates) {
        if (area && canScroll(area, axis)) {
            chosen = area;
            break;
        }
    }
    if (!chosen)
        return false;
    QScroller *scroller = QScroller::scroller(chosen->viewport());
    configure(scroller);
    m_press.area = chosen;
    // A press is never "consumed"; the area took it when the scroller is pressed.
    scroller->handleInput(QScroller::InputPress, viewportPos(m_press.pressGlobal), m_press.pressTime);
    if (scroller->state() != QScroller::Pressed)
        return false;
    if (m_press.delivered)
        cancelPress();
    m_press.dragging = true;
    scroller->handleInput(QScroller::InputMove, viewportPos(global), timestamp);
    return true;
}

void MyCustomScrollBehavior::cancelPress()
{
    QWidget *target = m_press.target;
    if (!target)
        return;
    // A release far outside the control: buttons and items see the press end
    // without a click.
    const QPointF away(-100000.0, -100000.0);
    QMouseEvent release(QEvent::MouseButtonRelease, away, away, away, Qt::LeftButton, Qt::NoButton,
                        QGuiApplication::keyboardModifiers(),
                        m_press.device ? m_press.device : QPointingDevice::primaryPointingDevice());
    m_sending = true;
    QCoreApplication::sendEvent(target, &release);
    m_sending = false;
}

QPointF MyCustomScrollBehavior::viewportPos(QPointF global) const
{
    return m_press.area ? m_press.area->viewport()->mapFromGlobal(global) : global;
}

void MyCustomScrollBehavior::configure(QScroller *scroller)
{
    QScrollerProperties p = scroller->scrollerProperties();
    // The drag distance has been covered already when the scroller is fed.
    p.setScrollMetric(QScrollerProperties::DragStartDistance, 0.0);
    p.setScrollMetric(QScrollerProperties::MousePressEventDelay, 0.0);
    const QVariant overshoot = QVariant::fromValue(QScrollerProperties::OvershootWhenScrollable);
    p.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy, overshoot);
    p.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy, overshoot);
    p.setScrollMetric(QScrollerProperties::OvershootDragResistanceFactor, 0.5);
    p.setScrollMetric(QScrollerProperties::OvershootDragDistanceFactor, 0.2);
    p.setScrollMetric(QScrollerProperties::OvershootScrollDistanceFactor, 0.1);
    p.setScrollMetric(QScrollerProperties::OvershootScrollTime, 0.4);
    scroller->setScrollerProperties(p);
}

} // namespace velmo

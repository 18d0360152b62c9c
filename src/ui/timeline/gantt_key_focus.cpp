/*
 * Turns the key events of one screen into three held-or-not flags on the controller. attach()
 * picks the screen and puts a filter on the whole application; eventFilter() then asks
 * isOnScreen() about the receiver of a key event, and either reports the flags and swallows the
 * event or lets it pass.
 */
#include "timeline/gantt_key_focus.h"

#include "timeline/gantt_chart_controller.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace velmo {

GanttKeyFocus::GanttKeyFocus(GanttChartController *controller) : m_controller(controller) {}

GanttKeyFocus::~GanttKeyFocus()
{
    // qApp is null once the application object is gone, and there is nothing left to detach from
    // then.
    if (qApp)
        qApp->removeEventFilter(this);
}

void GanttKeyFocus::attach(QWidget *screen)
{
    m_screen = screen;
    // Installing anew puts this filter ahead of those already on the application, as Qt runs the
    // latest one first.
    qApp->removeEventFilter(this);
    qApp->installEventFilter(this);
    if (screen) {
        if (screen->focusPolicy() == Qt::NoFocus)
            screen->setFocusPolicy(Qt::StrongFocus);
        screen->setFocus(Qt::OtherFocusReason);
    }
}

bool GanttKeyFocus::isOnScreen(QObject *receiver) const
{
    // m_screen turns null when the screen is deleted, so keys pass through untouched from then on.
    if (!m_screen || !receiver || !receiver->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(receiver);
    if (widget == m_screen || m_screen->isAncestorOf(widget))
        return true;
    // Without a focus widget the window itself receives the keys.
    return widget == m_screen->window() && !QApplication::focusWidget() && m_screen->isVisible();
}

bool GanttKeyFocus::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::ApplicationStateChange && watched == qApp) {
        // Keys released while another program had the keyboard never reach us.
        if (QGuiApplication::applicationState() != Qt::ApplicationActive)
            m_controller->setModifierKeys(false, false, false);
        return false;
    }
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    if (!isOnScreen(watched))
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const Qt::KeyboardModifiers mods = key->modifiers();
    bool alt = mods.testFlag(Qt::AltModifier);
    bool shift = mods.testFlag(Qt::ShiftModifier);
    bool control = mods.testFlag(Qt::ControlModifier);
    // The modifier key itself: pressed means held, released means let go,
    // whatever state the platform attached to the event.
    const bool pressed = type == QEvent::KeyPress;
    // Letting go of Shift while Alt is held reports (true, false, false): Alt comes from the
    // event's modifiers, Shift from the release itself.
    switch (key->key()) {
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
        alt = pressed;
        break;
    case Qt::Key_Shift:
        shift = pressed;
        break;
    case Qt::Key_Control:
        control = pressed;
        break;
    default:
        break;
    }
    m_controller->setModifierKeys(alt, shift, control);
    return true;
}

} // namespace velmo

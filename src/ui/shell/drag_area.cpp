/*
 * Moves the host window by dragging and toggles its maximised state on a double click. A press
 * records the pointer and window positions, and moves are ignored until they pass the drag
 * distance. The window system is then asked to take over; if it declines, later moves place the
 * window by hand.
 */
#include "shell/drag_area.h"

#include "shell/scaled_container.h"

#include "shell/window_buttons.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWindow>

namespace velmo {

DragArea::DragArea(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void DragArea::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressed = true;
    m_movingByHand = false;
    m_pressGlobal = event->globalPosition().toPoint();
    m_windowAtPress = hostWindow(this)->pos();
    event->accept();
}

void DragArea::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed || !(event->buttons() & Qt::LeftButton))
        return QWidget::mouseMoveEvent(event);
    const QPoint delta = event->globalPosition().toPoint() - m_pressGlobal;
    if (!m_movingByHand) {
        // With Qt's usual distance of 10, an offset of (4, 5) counts as 9 and is ignored, while
        // (6, 5) counts as 11 and starts the drag.
        if (delta.manhattanLength() < QApplication::startDragDistance())
            return;
        // The window system moves the window when it can (it then owns the pointer).
        QWindow *handle = hostWindow(this)->windowHandle();
        if (handle && handle->startSystemMove()) {
            m_pressed = false;
            return;
        }
        if (hostWindow(this)->isMaximized())
            return;
        m_movingByHand = true;
    }
    // Uses the total offset since the press, so steps do not add up errors: a window at (100, 50)
    // with delta (30, -10) goes to (130, 40).
    hostWindow(this)->move(m_windowAtPress + delta);
    event->accept();
}

void DragArea::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = false;
        m_movingByHand = false;
    }
    QWidget::mouseReleaseEvent(event);
}

void DragArea::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseDoubleClickEvent(event);
    // Ends the drag state, so moves before the button is released do not shift the window just
    // toggled.
    m_pressed = false;
    toggleMaximized(hostWindow(this));
    event->accept();
}

} // namespace velmo

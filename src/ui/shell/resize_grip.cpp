/*
 * Resizes a frameless window from a border strip or a corner square. A left press first offers the
 * resize to the window system; if that is declined, the press point and the window's geometry are
 * stored, and each later move computes a fresh geometry from those two. Releasing the button ends
 * this manual mode.
 */
#include "shell/resize_grip.h"

#include <QMouseEvent>
#include <QWindow>

namespace velmo {

namespace {

Qt::CursorShape cursorFor(Qt::Edges edges)
{
    const bool left = edges & Qt::LeftEdge, right = edges & Qt::RightEdge;
    const bool top = edges & Qt::TopEdge, bottom = edges & Qt::BottomEdge;
    // Corners are tested before single edges, because a corner also satisfies the left-or-right
    // test below.
    if ((left && top) || (right && bottom))
        return Qt::SizeFDiagCursor;
    if ((right && top) || (left && bottom))
        return Qt::SizeBDiagCursor;
    if (left || right)
        return Qt::SizeHorCursor;
    return Qt::SizeVerCursor;
}

} // namespace

ResizeGrip::ResizeGrip(Qt::Edges edges, QWidget *window) : QWidget(window), m_edges(edges)
{
    setObjectName(QStringLiteral("resizeGrip"));
    setCursor(cursorFor(edges));
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

void ResizeGrip::place(int thickness, int corner)
{
    const QWidget *w = parentWidget();
    const int W = w->width(), H = w->height();
    const bool left = m_edges & Qt::LeftEdge, right = m_edges & Qt::RightEdge;
    const bool top = m_edges & Qt::TopEdge, bottom = m_edges & Qt::BottomEdge;
    QRect r;
    // Strips stop short of the corner squares so that the grips do not overlap. With W = 1200,
    // thickness 6 and corner 12, the right strip starts at x = 1194 and y = 12 and is H - 24 high.
    if ((left || right) && (top || bottom))
        r = QRect(left ? 0 : W - corner, top ? 0 : H - corner, corner, corner);
    else if (left || right)
        r = QRect(left ? 0 : W - thickness, corner, thickness, H - 2 * corner);
    else
        r = QRect(corner, top ? 0 : H - thickness, W - 2 * corner, thickness);
    setGeometry(r);
    raise();
}

QRect ResizeGrip::resized(QRect start, Qt::Edges edges, QPoint delta, QSize minimum, QSize maximum)
{
    QRect r = start;
    if (edges & Qt::LeftEdge) {
        // The size is clamped before the edge is placed, so at a limit the left edge stops instead
        // of pushing the window along. QRect::right() is left + width - 1, hence the + 1: a start
        // at x = 100, 800 wide, dragged by +50 gives w = 750 and left = 899 + 1 - 750 = 150.
        const int w = qBound(minimum.width(), start.width() - delta.x(), maximum.width());
        r.setLeft(start.right() + 1 - w);
    }
    if (edges & Qt::RightEdge)
        r.setWidth(qBound(minimum.width(), start.width() + delta.x(), maximum.width()));
    if (edges & Qt::TopEdge) {
        const int h = qBound(minimum.height(), start.height() - delta.y(), maximum.height());
        r.setTop(start.bottom() + 1 - h);
    }
    if (edges & Qt::BottomEdge)
        r.setHeight(qBound(minimum.height(), start.height() + delta.y(), maximum.height()));
    return r;
}

void ResizeGrip::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    QWidget *win = window();
    if (QWindow *handle = win->windowHandle(); handle && handle->startSystemResize(m_edges)) {
        m_manual = false;
        return;
    }
    m_manual = true;
    m_pressGlobal = event->globalPosition().toPoint();
    m_startGeometry = win->geometry();
}

void ResizeGrip::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_manual) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    QWidget *win = window();
    // Global coordinates are needed because the grip moves with the window during the drag.
    const QPoint delta = event->globalPosition().toPoint() - m_pressGlobal;
    win->setGeometry(resized(m_startGeometry, m_edges, delta, win->minimumSize(), win->maximumSize()));
}

void ResizeGrip::mouseReleaseEvent(QMouseEvent *event)
{
    m_manual = false;
    QWidget::mouseReleaseEvent(event);
}

} // namespace velmo

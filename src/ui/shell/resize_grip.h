#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>

namespace velmo {

// An invisible strip along one edge (or a square at one corner) of the
// frameless window: its cursor shows the resize direction and pressing it
// hands the resize to the window system (QWindow::startSystemResize), or,
// where the platform cannot, resizes the window by hand.
class ResizeGrip : public QWidget {
    Q_OBJECT
public:
    ResizeGrip(Qt::Edges edges, QWidget *window);

    Qt::Edges edges() const { return m_edges; }
    // Places the grip on its edge of the window.
    void place(int thickness, int corner);

    // The window's geometry after the pointer moved by delta from the press,
    // the opposite edges staying put and the minimum size respected.
    static QRect resized(QRect start, Qt::Edges edges, QPoint delta, QSize minimum, QSize maximum);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Qt::Edges m_edges;
    bool m_manual = false;
    QPoint m_pressGlobal;
    QRect m_startGeometry;
};

} // namespace velmo

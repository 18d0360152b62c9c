#pragma once

#include <QPoint>
#include <QWidget>

namespace velmo {

// The empty stretch of a title bar: pressing and dragging it moves the window
// (through the window system when it can, else by hand); double-clicking it
// maximises the window, or restores it when maximised.
class DragArea : public QWidget {
    Q_OBJECT
public:
    explicit DragArea(QWidget *parent = nullptr);

    QSize sizeHint() const override { return {0, 0}; }
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    bool m_pressed = false;
    bool m_movingByHand = false;
    QPoint m_pressGlobal;
    QPoint m_windowAtPress;
};

} // namespace velmo

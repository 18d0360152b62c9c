#pragma once

#include <QToolButton>
#include <QWidget>

#include <functional>

namespace velmo {

class GanttChartController;

// One half of the strip: a button that also drags the strip.
class StripButton : public QToolButton {
    Q_OBJECT
public:
    explicit StripButton(QWidget *parent = nullptr);

Q_SIGNALS:
    // The pointer dragged the strip to this x in window coordinates.
    void dragged(double windowX);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QPointF m_pressPos;
    bool m_dragging = false;
};

// The 20 px strip at the right edge of the task-list column: its upper half
// collapses the list to the strip, its lower half widens it to the window;
// dragging it sets the list's width to the pointer's x.
class ListStrip : public QWidget {
    Q_OBJECT
public:
    explicit ListStrip(GanttChartController &controller, QWidget *parent = nullptr);

    StripButton *collapseButton() const { return m_collapse; }
    StripButton *expandButton() const { return m_expand; }

    // The list width a drag to windowX gives: held between the strip and the window width.
    static double widthForDrag(double windowX, double windowWidth);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    double windowWidth() const;

    GanttChartController &m_controller;
    StripButton *m_collapse;
    StripButton *m_expand;
};

} // namespace velmo

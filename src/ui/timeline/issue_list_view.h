#pragma once

#include "controllers/gantt_chart_controller.h"
#include "timeline/centred_labels.h"
#include "timeline/elided_titles.h"

#include <QDate>
#include <QHash>
#include <QWidget>

#include <memory>

namespace velmo {

// The task list left of the chart: the "Tasks" heading, then one row per issue
// in the chart's order, scrolled together with the bars. A click on a row
// scrolls the chart to the task's start and selects it. Draws only visible rows.
//
// Keyboard: the list takes the focus; Up/Down, Home/End and Page Up/Down move
// to a row and select its task (with Shift held, add it to the selection),
// Return, Enter or Space do what a click on the row does.
class IssueListView : public QWidget {
    Q_OBJECT
public:
    IssueListView(const IssueList &issues, GanttChartController &controller, QWidget *parent = nullptr);

    void setIssues(const IssueList &issues);
    void issueChanged(const Issue *issue);
    // The row under a point of this widget, or -1.
    int rowAt(const QPointF &pos) const;
    // Scrolls the chart to the row's task and selects it (a click on the row).
    void activateRow(int row);
    // Height reserved below the rows, level with the chart's scroll bar.
    void setBottomInset(int inset);

    int rowCount() const { return static_cast<int>(m_issues.size()); }
    // The row the keyboard is on, or -1.
    int currentRow() const { return m_current; }
    QString rowTitle(int row) const;
    bool rowSelected(int row) const;
    // The row's place in this widget.
    QRectF rowRectAt(int row) const { return rowRect(row); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void updateExtents();
    QRectF rowRect(int row) const;
    // Makes row the keyboard's row, scrolled into view, its task selected.
    void moveCurrentTo(int row);

    GanttChartController &m_controller;
    std::shared_ptr<ScrollPosition> m_scroll;
    IssueList m_issues;
    QHash<const Issue *, int> m_rowOf;
    QFont m_font;
    ElidedTitles m_titles;
    CentredLabels m_labels;
    QFont m_headingFont;
    int m_bottomInset = 0;
    int m_current = -1;
    bool m_pressed = false;
    bool m_dragging = false;
    QPointF m_pressPos;
    double m_pressOffset = 0;
};

} // namespace velmo

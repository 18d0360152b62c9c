#pragma once

#include "controllers/gantt_chart_controller.h"

#include <QList>
#include <QMetaObject>
#include <QWidget>

class QScrollBar;

namespace velmo {

class ChartBars;
class ChartGrid;
class ChartHeader;
class IssueListView;
class ListStrip;

// The chart: the task-list column (issuesListWidth wide, ending in its strip)
// and, to its right, the header, the grid and the bars, which scroll sideways
// as one. Sorts the issues into the chart's order whenever the controller
// notifies; an issue's notification redraws only its bar and its row.
//
// Keys that its parts leave: Alt+Left/Right move the selected tasks by a day,
// Alt+Shift+Left/Right move their ends, as dragging the bars does.
class GanttChart : public QWidget {
    Q_OBJECT
public:
    GanttChart(GanttChartController &controller, IssueList &issues, QWidget *parent = nullptr);

    // The bars changed (a new list, or the same list rebuilt).
    void setIssues(IssueList &issues);

    ChartHeader *header() const { return m_header; }
    ChartGrid *grid() const { return m_grid; }
    ChartBars *bars() const { return m_bars; }
    IssueListView *issueList() const { return m_list; }
    ListStrip *strip() const { return m_strip; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void layoutChildren();
    void observeIssues();
    void scrollToFirstIssue();
    void bindScrollBars();

    GanttChartController &m_controller;
    IssueList *m_issues;
    IssueListView *m_list;
    ListStrip *m_strip;
    ChartHeader *m_header;
    ChartGrid *m_grid;
    ChartBars *m_bars;
    QScrollBar *m_hBar;
    QScrollBar *m_vBar;
    QList<QMetaObject::Connection> m_issueConnections;
    bool m_scrolledToFirst = false;
    bool m_syncingBars = false;
};

} // namespace velmo

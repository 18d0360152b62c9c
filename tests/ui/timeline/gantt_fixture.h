#pragma once

// A timeline controller of its own for each test, and
// helpers to build bars and the chart range the way the screen does.

#include "controllers/chart_date_range.h"
#include "controllers/gantt_chart_controller.h"
#include "models/issue.h"
#include "support/test_support.h"

#include <QDate>

#include <initializer_list>
#include <memory>

namespace velmo::test {

inline IssueRef makeIssue(const char *id, QDate start, QDate end, int number = 1)
{
    auto issue = std::make_shared<Issue>();
    issue->id = QString::fromUtf8(id);
    issue->title = QStringLiteral("Task %1").arg(issue->id);
    issue->number = number;
    issue->startTime = start;
    issue->endTime = end;
    return issue;
}

// The controller of the test at hand, as the timeline screen owns one.
inline std::unique_ptr<GanttChartController> &ganttHolder()
{
    static std::unique_ptr<GanttChartController> controller;
    return controller;
}

inline GanttChartController &gantt()
{
    auto &holder = ganttHolder();
    if (!holder)
        holder = std::make_unique<GanttChartController>();
    return *holder;
}

// A new controller, as a new opening of the screen makes, with the given zoom.
inline GanttChartController &freshGantt(int viewRange = 22)
{
    ganttHolder() = std::make_unique<GanttChartController>();
    auto &c = *ganttHolder();
    c.viewRange = viewRange;
    c.setIssuesListWidth(520);
    return c;
}

// Frees the test's controller.
inline void dropGantt()
{
    ganttHolder().reset();
}

// Sets the chart range from the bars, as the screen does when it opens, and
// sorts them into the chart's order.
inline IssueList &chartOf(GanttChartController &c, IssueList &issues)
{
    c.dateRange->fitToIssues(issues);
    sortIssues(c.issues);
    return c.issues;
}

inline IssueRef byId(const IssueList &issues, const QString &id)
{
    for (const IssueRef &issue : issues) {
        if (issue->id == id)
            return issue;
    }
    return nullptr;
}

} // namespace velmo::test

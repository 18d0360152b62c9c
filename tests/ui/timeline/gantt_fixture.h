#pragma once

// The timeline's one controller put back to a fresh state for each test, and
// helpers to build bars and the chart range the way the screen does.

#include "models/issue.h"
#include "support/test_support.h"
#include "timeline/chart_date_range.h"
#include "timeline/gantt_chart_controller.h"

#include <QDate>

#include <initializer_list>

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

// The controller as a new opening of the screen leaves it, with the given zoom
// and no bars, range or scroll positions left from another test.
inline GanttChartController &freshGantt(int viewRange = 22)
{
    auto &c = GanttChartController::instance();
    c.initialize();
    c.disposeFocus();
    c.screenContext = nullptr;
    c.viewRange = viewRange;
    c.zoomAtGestureStart = 0;
    c.issues.clear();
    c.setChartRange({}, {});
    c.setIssuesListWidth(520);
    return c;
}

// Sets the chart range from the bars, as the screen does when it opens, and
// sorts them into the chart's order.
inline IssueList &chartOf(GanttChartController &c, IssueList &issues)
{
    c.dateRange = std::make_shared<ChartDateRange>();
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

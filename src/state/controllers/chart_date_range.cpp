#include "controllers/chart_date_range.h"

#include "controllers/gantt_chart_controller.h"

namespace velmo {

namespace {
constexpr int kDaysBeforeLatestEnd = 180;
constexpr int kDaysAfterLatestEnd = 360;
} // namespace

QDate ChartDateRange::chartStartFor(const QDate &latestEnd)
{
    const QDate before = latestEnd.addDays(-kDaysBeforeLatestEnd);
    return QDate(before.year(), before.month(), 1);
}

QDate ChartDateRange::chartEndFor(const QDate &latestEnd)
{
    return latestEnd.addDays(kDaysAfterLatestEnd);
}

QDate ChartDateRange::latestEnd(const IssueList &issues)
{
    QDate latest;
    for (const IssueRef &issue : issues) {
        if (issue->hasDates() && (!latest.isValid() || issue->endTime > latest))
            latest = issue->endTime;
    }
    return latest;
}

IssueList &ChartDateRange::fitToIssues(IssueList &issues)
{
    GanttChartController &controller = m_controller;
    // Bars whose stored dates are not dates have no day on the chart; with
    // none dated at all the chart is laid around today.
    QDate latest = latestEnd(issues);
    if (!latest.isValid())
        latest = QDate::currentDate();
    controller.setChartRange(chartStartFor(latest), chartEndFor(latest));
    controller.issues = issues;
    return issues;
}

} // namespace velmo

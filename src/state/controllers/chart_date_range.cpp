#include "controllers/chart_date_range.h"

#include "controllers/gantt_chart_controller.h"

#include <algorithm>

namespace velmo {

namespace {
constexpr int kDaysBeforeLatestEnd = 180;
constexpr int kDaysAfterLatestEnd = 360;
// Room left of a task that starts before the usual range.
constexpr int kDaysBeforeEarliestStart = 30;
// A start this far from the middle start is not part of the bulk.
constexpr int kBulkDays = 730;

const QDate kFirstChartDay(kFirstChartYear, 1, 1);
const QDate kLastChartDay(kLastChartYear, 12, 31);

QDate firstOfMonth(const QDate &day)
{
    return QDate(day.year(), day.month(), 1);
}
} // namespace

QDate ChartDateRange::chartStartFor(const QDate &latestEnd, const QDate &earliestStart)
{
    QDate start = firstOfMonth(latestEnd.addDays(-kDaysBeforeLatestEnd));
    if (earliestStart.isValid() && earliestStart < start)
        start = firstOfMonth(earliestStart.addDays(-kDaysBeforeEarliestStart));
    return std::max(start, kFirstChartDay);
}

QDate ChartDateRange::chartEndFor(const QDate &latestEnd)
{
    return std::min(latestEnd.addDays(kDaysAfterLatestEnd), kLastChartDay);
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

QDate ChartDateRange::earliestStart(const IssueList &issues)
{
    QDate earliest;
    for (const IssueRef &issue : issues) {
        if (issue->hasDates() && (!earliest.isValid() || issue->startTime < earliest))
            earliest = issue->startTime;
    }
    return earliest;
}

QDate ChartDateRange::openingDay(const IssueList &issues)
{
    QList<QDate> starts;
    starts.reserve(issues.size());
    for (const IssueRef &issue : issues) {
        if (issue->hasDates())
            starts.append(issue->startTime);
    }
    if (starts.isEmpty())
        return {};
    std::sort(starts.begin(), starts.end());
    const QDate middle = starts.at((starts.size() - 1) / 2);
    const QDate from = middle.addDays(-kBulkDays);
    return *std::lower_bound(starts.cbegin(), starts.cend(), from);
}

IssueList &ChartDateRange::fitToIssues(IssueList &issues)
{
    GanttChartController &controller = m_controller;
    // Bars whose stored dates are not dates have no day on the chart; with
    // none dated at all the chart is laid around today.
    QDate latest = latestEnd(issues);
    if (!latest.isValid())
        latest = QDate::currentDate();
    controller.setChartRange(chartStartFor(latest, earliestStart(issues)), chartEndFor(latest));
    controller.issues = issues;
    return issues;
}

} // namespace velmo

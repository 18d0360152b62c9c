#pragma once

#include "models/issue.h"

namespace velmo {

class GanttChartController;

// Gives the timeline its date range from its bars.
class ChartDateRange {
public:
    explicit ChartDateRange(GanttChartController &controller) : m_controller(controller) {}

    // The chart starts on the first of the month that holds the day 180 days
    // before the latest task end, and ends 360 days after that end. A task that
    // starts before that stretches the chart back to the month a month before
    // its start, so that every bar lies on the chart. The chart never leaves the
    // years a bar can lie in. Sets the controller's range and its issues (this
    // list) and returns the list.
    IssueList &fitToIssues(IssueList &issues);

    // The range for bars whose earliest start and latest end are given.
    static QDate chartStartFor(const QDate &latestEnd, const QDate &earliestStart = {});
    static QDate chartEndFor(const QDate &latestEnd);
    // The latest end and the earliest start among the bars that have dates;
    // invalid when none has.
    static QDate latestEnd(const IssueList &issues);
    static QDate earliestStart(const IssueList &issues);
    // The day the chart opens on: the start of the first bar of the bulk of the
    // tasks, leaving out starts more than two years from the middle start, so
    // that one far date does not open the chart on empty years. Invalid when no
    // bar has dates.
    static QDate openingDay(const IssueList &issues);

private:
    GanttChartController &m_controller;
};

} // namespace velmo

#pragma once

#include "models/issue.h"

namespace velmo {

class GanttChartController;

// Gives the timeline its date range from its bars.
class ChartDateRange {
public:
    explicit ChartDateRange(GanttChartController &controller) : m_controller(controller) {}

    // The chart starts on the first of the month that holds the day 180 days
    // before the latest task end, and ends 360 days after that end. Sets the
    // controller's range and its issues (this list) and returns the list.
    IssueList &fitToIssues(IssueList &issues);

    // The range for bars whose latest end is latestEnd.
    static QDate chartStartFor(const QDate &latestEnd);
    static QDate chartEndFor(const QDate &latestEnd);
    // The latest end among the bars that have dates; invalid when none has.
    static QDate latestEnd(const IssueList &issues);

private:
    GanttChartController &m_controller;
};

} // namespace velmo

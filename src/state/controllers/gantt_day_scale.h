#pragma once

#include <QDate>
#include <QList>

namespace velmo {

// The timeline's grid of days: maps days to x and back. A value: the chart keeps
// its range and zoom in GanttChartController and hands out a DayScale built from
// them. Every day is a calendar day; a column is dayWidth() wide and the chart
// starts at x = 0 with chartStart. Day counts are 64-bit: any two valid dates
// give their true distance.
struct DayScale {
    // The number of days that fit in this many pixels is the zoom (viewRange).
    static constexpr double kReferenceWidth = 1200.0;

    QDate chartStart;
    QDate chartEnd;
    // Entries of the chart's day list (chartStart .. chartEnd).
    qint64 total = 0;
    int viewRange = 22;

    double dayWidth() const { return kReferenceWidth / viewRange; }
    double width() const { return static_cast<double>(total) * dayWidth(); }

    // a, a + 1 day, ... while not after b; a is always the first entry, even when it is after b.
    static QList<QDate> daysBetween(const QDate &a, const QDate &b);
    // The number of entries daysBetween(a, b) would have.
    static qint64 countDaysBetween(const QDate &a, const QDate &b);

    // Whole days from chartStart to d; 0 when d is not after chartStart.
    qint64 distanceToLeftBorder(const QDate &d) const;
    // Whole days from d to chartEnd; 0 when d is after chartEnd.
    qint64 distanceToRightBorder(const QDate &d) const;
    // Days of a task from start to end (inclusive) that the chart shows.
    qint64 remainingWidth(const QDate &start, const QDate &end) const;

    // Left edge of the day's column.
    double x(const QDate &d) const { return static_cast<double>(distanceToLeftBorder(d)) * dayWidth(); }
    // The day whose column holds x, held to the chart's range.
    QDate dayAt(double x) const;
};

} // namespace velmo

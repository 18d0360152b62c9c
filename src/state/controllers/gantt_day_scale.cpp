/*
 * Converts between calendar days and columns of a day grid. countDaysBetween is the base: the list
 * and both border distances take their numbers from it. Invalid dates yield a harmless number or
 * an invalid QDate.
 */
#include "controllers/gantt_day_scale.h"

#include <cmath>

namespace velmo {

QList<QDate> DayScale::daysBetween(const QDate &a, const QDate &b)
{
    QList<QDate> days;
    const qint64 n = countDaysBetween(a, b);
    days.reserve(n);
    for (qint64 i = 0; i < n; ++i)
        days.append(a.addDays(i));
    return days;
}

qint64 DayScale::countDaysBetween(const QDate &a, const QDate &b)
{
    // Counts both ends: 3 to 5 March is 2 + 1 = 3. Invalid or reversed dates give 1, matching the
    // single entry daysBetween then returns.
    if (!a.isValid() || !b.isValid() || b < a)
        return 1;
    return a.daysTo(b) + 1;
}

qint64 DayScale::distanceToLeftBorder(const QDate &d) const
{
    if (d.isValid() && chartStart.isValid() && d > chartStart)
        return countDaysBetween(chartStart, d) - 1;
    return 0;
}

qint64 DayScale::distanceToRightBorder(const QDate &d) const
{
    if (d.isValid() && chartEnd.isValid() && !(d > chartEnd))
        return countDaysBetween(d, chartEnd) - 1;
    return 0;
}

qint64 DayScale::remainingWidth(const QDate &s, const QDate &e) const
{
    if (!s.isValid() || !e.isValid() || !chartStart.isValid() || !chartEnd.isValid())
        return 0;
    const qint64 n = countDaysBetween(s, e);
    if (s >= chartStart && s <= chartEnd)
        return n <= total ? n : total - countDaysBetween(chartStart, s);
    if (s < chartStart && e < chartStart)
        return 0;
    if (s < chartStart && e < chartEnd)
        return n - countDaysBetween(s, chartStart);
    if (s < chartStart)
        return total; // the task covers the whole chart
    return 0;
}

QDate DayScale::dayAt(double px) const
{
    if (!chartStart.isValid() || total <= 0)
        return {};
    const double day = std::floor(px / dayWidth());
    // Held to 0 .. total - 1 while still a double, since casting an out-of-range double is
    // undefined. With viewRange 24 a column is 50 px, so px 120 gives index 2.
    const qint64 index = day < 0 ? 0 : (day >= static_cast<double>(total) ? total - 1 : static_cast<qint64>(day));
    return chartStart.addDays(index);
}

} // namespace velmo

#include "controllers/gantt_day_scale.h"

#include <cmath>

namespace velmo {

QList<QDate> DayScale::daysBetween(const QDate &a, const QDate &b)
{
    QList<QDate> days;
    const int n = countDaysBetween(a, b);
    days.reserve(n);
    for (int i = 0; i < n; ++i)
        days.append(a.addDays(i));
    return days;
}

int DayScale::countDaysBetween(const QDate &a, const QDate &b)
{
    if (!a.isValid() || !b.isValid() || b < a)
        return 1;
    return static_cast<int>(a.daysTo(b)) + 1;
}

int DayScale::distanceToLeftBorder(const QDate &d) const
{
    if (d.isValid() && chartStart.isValid() && d > chartStart)
        return countDaysBetween(chartStart, d) - 1;
    return 0;
}

int DayScale::distanceToRightBorder(const QDate &d) const
{
    if (d.isValid() && chartEnd.isValid() && !(d > chartEnd))
        return countDaysBetween(d, chartEnd) - 1;
    return 0;
}

int DayScale::remainingWidth(const QDate &s, const QDate &e) const
{
    if (!s.isValid() || !e.isValid() || !chartStart.isValid() || !chartEnd.isValid())
        return 0;
    const int n = countDaysBetween(s, e);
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
    const int index = day < 0 ? 0 : (day >= total ? total - 1 : static_cast<int>(day));
    return chartStart.addDays(index);
}

} // namespace velmo

#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

namespace velmo {

// The header of a note: the time it was posted as "k:mm a" (hour of the day 1 to
// 24, two-digit minutes, AM or PM), in local time.
QString noteTimeText(const QDateTime &createdAt);
// Its date as "MM/dd/yyyy" in local time, or "" when that is today.
QString noteDateText(const QDateTime &createdAt, const QDate &today);

} // namespace velmo

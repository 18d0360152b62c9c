#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

namespace velmo {

// "2024/3/7": year, month and day without leading zeros.
QString toDateText(const QDate &date);
// Parses a date text; an empty optional when it is not one.
std::optional<QDate> fromDateText(const QString &text);
// The first 10 characters of the milliseconds since 1970-01-01 UTC.
QString toSecondsText(const QDateTime &moment);

} // namespace velmo

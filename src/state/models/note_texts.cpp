/*
 * Turns a note's timestamp into its two header texts; an invalid timestamp gives an empty text in
 * both.
 */
#include "models/note_texts.h"

namespace velmo {

using namespace Qt::StringLiterals;

QString noteTimeText(const QDateTime &createdAt)
{
    if (!createdAt.isValid())
        return {};
    const QTime time = createdAt.toLocalTime().time();
    // "k" counts the hours of the day from 1 to 24: midnight is 24.
    const int hour = time.hour() == 0 ? 24 : time.hour();
    // Noon already counts as PM: 00:05 gives "24:05 AM" and 12:05 gives "12:05 PM".
    return u"%1:%2 %3"_s.arg(hour)
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(time.hour() < 12 ? "AM"_L1 : "PM"_L1);
}

QString noteDateText(const QDateTime &createdAt, const QDate &today)
{
    if (!createdAt.isValid())
        return {};
    const QDate date = createdAt.toLocalTime().date();
    // The caller must pass today as a local date, since the note's date is local.
    if (date == today)
        return {};
    return u"%1/%2/%3"_s.arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.year(), 4, 10, QLatin1Char('0'));
}

} // namespace velmo

/*
 * Converts days to and from slash-separated text, and moments to the leading digits of their
 * millisecond count.
 */
#include "models/date_text.h"

#include <QStringList>

namespace velmo {

QString toDateText(const QDate &date)
{
    return QStringLiteral("%1/%2/%3").arg(date.year()).arg(date.month()).arg(date.day());
}

std::optional<QDate> fromDateText(const QString &text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('/'));
    if (parts.size() != 3)
        return std::nullopt;
    bool okY = false, okM = false, okD = false;
    const int y = parts[0].toInt(&okY);
    const int m = parts[1].toInt(&okM);
    const int d = parts[2].toInt(&okD);
    if (!okY || !okM || !okD)
        return std::nullopt;
    // Three numbers need not make a day: "2024/2/30" gets this far and is refused by isValid().
    const QDate date(y, m, d);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString toSecondsText(const QDateTime &moment)
{
    // Cutting a 13-digit count leaves whole seconds: 1709769600000 gives "1709769600".
    return QString::number(moment.toMSecsSinceEpoch()).left(10);
}

} // namespace velmo

#pragma once

#include <QString>
#include <QVariant>

namespace velmo {

// The one total order over document values, used by ordered queries:
//
//   null < bool < numbers < timestamps < text < lists < maps
//
// - false < true;
// - integers and doubles compare by numeric value (1 == 1.0; exact also beyond
//   2^53); NaN comes before every other number and equals itself;
// - timestamps by their instant;
// - text by Unicode code point (the order of the UTF-8 bytes);
// - lists element by element, a shorter list first when it is a prefix;
// - maps entry by entry in key order (key first, then value), a shorter map first
//   when it is a prefix.
// Values of any other QVariant type rank with null.
//
// Returns < 0, 0 or > 0.
int compareValues(const QVariant &a, const QVariant &b);

// Code point order of two texts.
int compareText(QStringView a, QStringView b);

// A value held for sorting many times over: compares as compareValues() does,
// with timestamps (the usual sort key) read once instead of at every comparison.
class SortValue {
public:
    explicit SortValue(QVariant value);
    // A timestamp of this many milliseconds since the epoch (UTC).
    static SortValue timestamp(qint64 msecsSinceEpoch);
    friend int compare(const SortValue &a, const SortValue &b)
    {
        if (a.m_isTimestamp && b.m_isTimestamp)
            return a.m_ms < b.m_ms ? -1 : (b.m_ms < a.m_ms ? 1 : 0);
        return compareValues(a.value(), b.value());
    }

private:
    SortValue() = default;
    QVariant value() const;

    QVariant m_value; // null for a timestamp made from its milliseconds
    qint64 m_ms = 0;
    bool m_isTimestamp = false;
};

} // namespace velmo

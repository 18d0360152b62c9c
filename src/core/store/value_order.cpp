/*
 * Orders two QVariants by the rank of their types first and looks at the contents only when the
 * ranks agree. List and map comparisons call back into compareValues(), so nested values follow
 * the same rules, and compareText() serves text values and map keys alike. SortValue reads a
 * timestamp out once, and turns it back into a QVariant only when it meets a value of another
 * type.
 */
#include "store/value_order.h"

#include <QDateTime>
#include <QVariantList>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace velmo {

namespace {

// The order of the enumerators is the sort order between types, since compareValues() compares
// them as integers.
enum class Rank { Null, Bool, Number, Timestamp, Text, List, Map };

Rank rankOf(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        return Rank::Bool;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return Rank::Number;
    case QMetaType::QDateTime:
        return Rank::Timestamp;
    case QMetaType::QString:
        return Rank::Text;
    case QMetaType::QVariantList:
        return Rank::List;
    case QMetaType::QVariantMap:
        return Rank::Map;
    // An invalid QVariant lands here too; all such values compare equal, whatever they hold.
    default:
        return Rank::Null;
    }
}

template<typename T>
int threeWay(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

bool isInteger(const QVariant &v)
{
    return v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float;
}

// An integer against a double, exactly (a double cast to qint64 or the other way
// round would round values beyond 2^53).
int compareIntegerToDouble(qint64 i, double d)
{
    if (std::isnan(d))
        return 1;
    // The two range checks keep the cast to qint64 below defined. 2^63 is exact as a double, while
    // the largest qint64 is not; -2^63 itself fits and passes.
    constexpr double twoTo63 = 9223372036854775808.0;
    if (d >= twoTo63)
        return -1;
    if (d < -twoTo63)
        return 1;
    const double whole = std::trunc(d);
    const auto w = static_cast<qint64>(whole); // exact: |whole| < 2^63
    if (i != w)
        return threeWay(i, w);
    // The whole parts are equal, so the sign of the fraction decides: 2 against 2.5 compares 0.0
    // with 0.5 and gives -1, -2 against -2.5 compares 0.0 with -0.5 and gives 1.
    return threeWay(0.0, d - whole);
}

int compareNumbers(const QVariant &a, const QVariant &b)
{
    const bool ai = isInteger(a);
    const bool bi = isInteger(b);
    if (ai && bi) {
        // Unsigned values above the signed range only come from callers, never from the store.
        if (a.typeId() == QMetaType::ULongLong || b.typeId() == QMetaType::ULongLong) {
            constexpr auto kMax = quint64(std::numeric_limits<qint64>::max());
            const bool aBig = a.typeId() == QMetaType::ULongLong && a.toULongLong() > kMax;
            const bool bBig = b.typeId() == QMetaType::ULongLong && b.toULongLong() > kMax;
            // A value above the signed range is greater than any that fits it, so one big side
            // decides without a conversion that would wrap it negative.
            if (aBig || bBig)
                return aBig && bBig ? threeWay(a.toULongLong(), b.toULongLong()) : (aBig ? 1 : -1);
        }
        return threeWay(a.toLongLong(), b.toLongLong());
    }
    if (ai)
        return compareIntegerToDouble(a.toLongLong(), b.toDouble());
    // The arguments are swapped, so the sign is turned back: 2.5 against 2 gets -1 from the call
    // and returns 1.
    if (bi)
        return -compareIntegerToDouble(b.toLongLong(), a.toDouble());
    const double x = a.toDouble();
    const double y = b.toDouble();
    // NaN is handled first because it fails both tests in threeWay(), which would make it equal to
    // every number and leave sorting without a consistent order.
    if (std::isnan(x) || std::isnan(y))
        return std::isnan(x) && std::isnan(y) ? 0 : (std::isnan(x) ? -1 : 1);
    return threeWay(x, y);
}

int compareLists(const QVariantList &a, const QVariantList &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    // The first difference decides before length counts: [1, 3] comes after [1, 2, 9].
    for (qsizetype i = 0; i < n; ++i) {
        if (const int c = compareValues(a.at(i), b.at(i)))
            return c;
    }
    return threeWay(a.size(), b.size());
}

int compareMaps(const QVariantMap &a, const QVariantMap &b)
{
    // QVariantMap iterates in QString order; the entry order used here must be the
    // code point order, so collect and sort the keys explicitly.
    QStringList ak = a.keys();
    QStringList bk = b.keys();
    const auto byCodePoint = [](const QString &x, const QString &y) { return compareText(x, y) < 0; };
    std::sort(ak.begin(), ak.end(), byCodePoint);
    std::sort(bk.begin(), bk.end(), byCodePoint);
    const qsizetype n = std::min(ak.size(), bk.size());
    // A value is compared only once its keys match: {a: 1, c: 0} against {a: 1, b: 5} ties on the
    // first entry, then "c" after "b" gives 1.
    for (qsizetype i = 0; i < n; ++i) {
        if (const int c = compareText(ak.at(i), bk.at(i)))
            return c;
        if (const int c = compareValues(a.value(ak.at(i)), b.value(bk.at(i))))
            return c;
    }
    return threeWay(ak.size(), bk.size());
}

// UTF-16 unit order differs from code point order only between surrogates
// (D800-DFFF) and units from E000 up; moving surrogates above those fixes it.
inline char16_t codePointOrderUnit(char16_t u)
{
    // E000-FFFF moves down to D800-F7FF and surrogates move up to F800-FFFF, so the ranges swap
    // without overlapping. U+FF5E becomes F75E and sorts before U+1F600, whose first unit D83D
    // becomes F83D.
    if (u >= 0xE000)
        return static_cast<char16_t>(u - 0x800);
    if (u >= 0xD800)
        return static_cast<char16_t>(u + 0x2000);
    return u;
}

} // namespace

int compareText(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a.at(i).unicode();
        const char16_t y = b.at(i).unicode();
        if (x != y)
            return threeWay(codePointOrderUnit(x), codePointOrderUnit(y));
    }
    return threeWay(a.size(), b.size());
}

int compareValues(const QVariant &a, const QVariant &b)
{
    const Rank ra = rankOf(a);
    const Rank rb = rankOf(b);
    if (ra != rb)
        return threeWay(static_cast<int>(ra), static_cast<int>(rb));
    switch (ra) {
    case Rank::Null:
        return 0;
    case Rank::Bool:
        return threeWay(a.toBool(), b.toBool());
    case Rank::Number:
        return compareNumbers(a, b);
    case Rank::Timestamp:
        // Milliseconds since the epoch make the same instant equal across time zones.
        return threeWay(a.toDateTime().toMSecsSinceEpoch(), b.toDateTime().toMSecsSinceEpoch());
    case Rank::Text:
        return compareText(a.toString(), b.toString());
    case Rank::List:
        return compareLists(a.toList(), b.toList());
    case Rank::Map:
        return compareMaps(a.toMap(), b.toMap());
    }
    return 0;
}

SortValue::SortValue(QVariant value) : m_value(std::move(value))
{
    if (m_value.typeId() == QMetaType::QDateTime) {
        m_isTimestamp = true;
        m_ms = m_value.toDateTime().toMSecsSinceEpoch();
    }
}

SortValue SortValue::timestamp(qint64 msecsSinceEpoch)
{
    SortValue v;
    v.m_isTimestamp = true;
    v.m_ms = msecsSinceEpoch;
    return v;
}

QVariant SortValue::value() const
{
    // Reached when the other side is not a timestamp. Returning the null m_value would rank this
    // one as null, before bools, so a QDateTime is built from the milliseconds.
    if (m_isTimestamp && m_value.isNull())
        return QDateTime::fromMSecsSinceEpoch(m_ms, Qt::UTC);
    return m_value;
}

} // namespace velmo

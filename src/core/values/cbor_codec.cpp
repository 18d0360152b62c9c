/*
 * Converts QVariant trees to CBOR bytes and back. Encoder walks a value recursively and writes it
 * to a QCborStreamWriter, or only checks it when given none, while a chain of Where nodes on the
 * stack supplies the key path for a refusal. Decoder pulls items from a QCborStreamReader and
 * records damage in one flag; a result counts only if that flag is still set, the reader has no
 * error and the whole input was consumed. Date-times go through the calendar arithmetic, with the
 * same year limits in both directions. TextCache is a small hash table through which decoded
 * strings share their data.
 */
#include "values/cbor_codec.h"

#include "values/platform_error.h"

#include <QCborStreamReader>
#include <QCborStreamWriter>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace velmo::cbor {

namespace {

constexpr qint64 kMsPerDay = 86400000;

// Days since 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's
// civil calendar algorithms).
constexpr qint64 daysFromCivil(qint64 y, unsigned m, unsigned d)
{
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the very end of its year.
    y -= m <= 2;
    // Division truncates toward zero, so 399 is taken off negative years to round down. That keeps
    // yoe within 0 to 399: y = -1 gives era -1 and yoe 399.
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // With months counted from March, (153 * month + 2) / 5 is the number of days before the
    // month: April is 1 and gives 155 / 5 = 31.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years always have 146097 days. The last number moves day 0 from 0000-03-01 to
    // 1970-01-01: that date has era 4 and doe 135080, and 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<qint64>(doe) - 719468;
}

void civilFromDays(qint64 z, qint64 &y, unsigned &m, unsigned &d)
{
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out before dividing by 365. The last term keeps the final day of an era
    // in its last year: doe 146096 gives 145999 / 365 = 399, not 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Turns the month formula round: doy 31 gives 157 / 153 = 1, which is April, and the day
    // becomes 31 - 31 + 1 = 1.
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    // January and February go back to the calendar year they were moved out of.
    y = static_cast<qint64>(yoe) + era * 400 + (m <= 2);
}

// 0001-01-01T00:00:00.000Z and 9999-12-31T23:59:59.999Z, settled at compile time so
// that a value encoded while other files' statics are made is judged right.
constexpr qint64 kFirstMs = daysFromCivil(1, 1, 1) * kMsPerDay;
constexpr qint64 kLastMs = daysFromCivil(10000, 1, 1) * kMsPerDay - 1;

// "yyyy-MM-ddTHH:mm:ss.zzzZ" into exactly 24 characters (years 1 to 9999).
void formatInto(qint64 ms, char *buf)
{
    // Instants before 1970 need a day borrowed, since division truncates toward zero: ms = -1
    // gives day 0 and rest -1, corrected to day -1 and 86399999, which prints as
    // 1969-12-31T23:59:59.999Z.
    qint64 days = ms / kMsPerDay;
    qint64 msOfDay = ms % kMsPerDay;
    if (msOfDay < 0) {
        msOfDay += kMsPerDay;
        --days;
    }
    qint64 y = 0;
    unsigned m = 0;
    unsigned d = 0;
    civilFromDays(days, y, m, d);
    // Fills the field from its last digit to its first, with leading zeros. Digits beyond the
    // width are lost, so the year has to be within 1 to 9999.
    const auto put = [buf](int at, qint64 v, int width) {
        for (int i = width - 1; i >= 0; --i, v /= 10)
            buf[at + i] = char('0' + v % 10);
    };
    put(0, y, 4);
    buf[4] = '-';
    put(5, m, 2);
    buf[7] = '-';
    put(8, d, 2);
    buf[10] = 'T';
    put(11, msOfDay / 3600000, 2);
    buf[13] = ':';
    put(14, msOfDay / 60000 % 60, 2);
    buf[16] = ':';
    put(17, msOfDay / 1000 % 60, 2);
    buf[19] = '.';
    put(20, msOfDay % 1000, 3);
    buf[23] = 'Z';
}

// ----- writing -----

// The key path of the value being converted, kept on the stack and spelled out
// only when a value is refused.
struct Where {
    // Points into the caller's stack frame, and key into the map being walked, so a node must not
    // outlive the call it was made for.
    const Where *parent = nullptr;
    const QString *key = nullptr;
    // Below the root either key or index is set. A node with neither is the root and adds nothing
    // to the path.
    qsizetype index = -1;

    QString describe() const
    {
        QStringList parts;
        // Goes from the innermost node outwards, hence the prepending: index 1 under "b" under "a"
        // gives ".a.b[1]", and the leading dot is then cut.
        for (const Where *w = this; w; w = w->parent) {
            if (w->key)
                parts.prepend(QLatin1Char('.') + *w->key);
            else if (w->index >= 0)
                parts.prepend(QStringLiteral("[%1]").arg(w->index));
        }
        QString out = parts.join(QString());
        if (out.startsWith(QLatin1Char('.')))
            out.remove(0, 1);
        // The path is empty when the root itself is refused, as when encodeValue() is given an
        // unsupported type.
        return out.isEmpty() ? QStringLiteral("(value)") : out;
    }
};

// Leaves by exception, so the cases that end with it need no return, and the bytes written so far
// vanish with the local array of encode() or encodeValue(). The path is cut to 200 characters
// because keys can be of any length.
[[noreturn]] void refuse(const Where &where, const QString &why)
{
    throw PlatformError(PlatformError::Kind::Invalid,
                        QStringLiteral("Cannot store the value at \"%1\": %2").arg(where.describe().left(200), why));
}

// Walks a value and writes it; with no writer it only checks.
class Encoder {
public:
    explicit Encoder(QCborStreamWriter *out) : m_out(out) {}

    void map(const QVariantMap &map, const Where &where, int depth)
    {
        // A container at depth 100 passes and one at 101 is refused, the same limit that
        // Decoder::value() applies. Scalars are not tested, so one directly inside a container at
        // depth 100 is fine.
        if (depth > kMaxDepth)
            refuse(where, QStringLiteral("lists and maps are nested deeper than %1 levels").arg(kMaxDepth));
        // Giving the size up front makes the writer use a definite length. DocumentView depends on
        // this, as it does not take indefinite ones.
        if (m_out)
            m_out->startMap(map.size());
        // QVariantMap iterates in key order, so equal maps give equal bytes.
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (m_out)
                m_out->append(it.key());
            const Where inner{&where, &it.key(), -1};
            value(it.value(), inner, depth + 1);
        }
        if (m_out)
            m_out->endMap();
    }

    void list(const QVariantList &list, const Where &where, int depth)
    {
        if (depth > kMaxDepth)
            refuse(where, QStringLiteral("lists and maps are nested deeper than %1 levels").arg(kMaxDepth));
        if (m_out)
            m_out->startArray(list.size());
        for (qsizetype i = 0; i < list.size(); ++i) {
            const Where inner{&where, nullptr, i};
            value(list.at(i), inner, depth + 1);
        }
        if (m_out)
            m_out->endArray();
    }

    // Chooses by the exact type id and does not try conversions, so a type without a case of its
    // own is refused instead of being stored as something else.
    void value(const QVariant &v, const Where &where, int depth)
    {
        switch (v.typeId()) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            if (m_out)
                m_out->append(nullptr);
            return;
        case QMetaType::Bool:
            if (m_out)
                m_out->append(v.toBool());
            return;
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::SChar:
        case QMetaType::Char:
            if (m_out)
                m_out->append(static_cast<qint64>(v.toLongLong()));
            return;
        case QMetaType::UInt:
        case QMetaType::UShort:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
        case QMetaType::UChar: {
            const qulonglong u = v.toULongLong();
            // The first value refused is 2^63. Decoder would read it back as a double, so it would
            // lose its type and possibly its low digits.
            if (u > static_cast<qulonglong>(std::numeric_limits<qint64>::max()))
                refuse(where, QStringLiteral("the integer %1 is above the 64-bit signed range").arg(u));
            if (m_out)
                m_out->append(static_cast<qint64>(u));
            return;
        }
        case QMetaType::Double:
        case QMetaType::Float:
            if (m_out)
                m_out->append(v.toDouble());
            return;
        case QMetaType::QString:
            if (m_out)
                m_out->append(v.toString());
            return;
        case QMetaType::QChar:
            if (m_out)
                m_out->append(QString(v.toChar()));
            return;
        case QMetaType::QUrl:
            if (m_out)
                m_out->append(v.toUrl().toString(QUrl::FullyEncoded));
            return;
        case QMetaType::QDateTime:
            timestamp(v.toDateTime(), where);
            return;
        // Containers get depth unchanged: list() and map() test it themselves and add the level
        // for their items.
        case QMetaType::QVariantList:
            list(v.toList(), where, depth);
            return;
        case QMetaType::QStringList:
            // Goes through QVariant for its conversion to a list of QVariant, which is what list()
            // walks.
            list(QVariant(v.toStringList()).toList(), where, depth);
            return;
        case QMetaType::QVariantMap:
            map(v.toMap(), where, depth);
            return;
        case QMetaType::QVariantHash: {
            // A hash has no order of its own: go through a map so equal data gives equal bytes.
            const QVariantHash hash = v.toHash();
            QVariantMap sorted;
            for (auto it = hash.cbegin(); it != hash.cend(); ++it)
                sorted.insert(it.key(), it.value());
            map(sorted, where, depth);
            return;
        }
        // A QJsonValue is only a wrapper, so its content is handled at the same depth. JSON null
        // and undefined both end up as CBOR null.
        case QMetaType::QJsonValue:
            value(v.toJsonValue().toVariant(), where, depth);
            return;
        case QMetaType::QJsonObject:
            map(v.toJsonObject().toVariantMap(), where, depth);
            return;
        case QMetaType::QJsonArray:
            list(v.toJsonArray().toVariantList(), where, depth);
            return;
        default:
            refuse(where, QStringLiteral("values of type %1 cannot be stored")
                              .arg(QString::fromLatin1(v.metaType().name() ? v.metaType().name() : "?")));
        }
    }

private:
    void timestamp(const QDateTime &moment, const Where &where)
    {
        // The milliseconds of an invalid date-time mean nothing, so validity has to be settled
        // before the range.
        if (!moment.isValid())
            refuse(where, QStringLiteral("the date-time is not valid"));
        // Counted in UTC whatever zone the date-time carries: the instant is kept and the zone is
        // dropped.
        const qint64 ms = moment.toMSecsSinceEpoch();
        if (ms < kFirstMs || ms > kLastMs)
            refuse(where, QStringLiteral("the date-time is outside the years 1 to 9999"));
        if (m_out) {
            char text[24];
            formatInto(ms, text);
            // The tag must come directly before the text it applies to. Together they take 27
            // bytes, 0xc0 0x78 0x18 and the 24 characters, which is the form
            // DocumentView::timestampMs() looks for.
            m_out->append(QCborKnownTags::DateTimeString);
            m_out->append(QLatin1String(text, 24));
        }
    }

    // Not owned, and null when only checking.
    QCborStreamWriter *m_out;
};

// ----- reading -----

class Decoder {
public:
    Decoder(const QByteArray &bytes, TextCache *cache, bool uniqueKeys = false)
        : m_in(bytes), m_size(bytes.size()), m_cache(cache), m_uniqueKeys(uniqueKeys)
    {
    }

    std::optional<QVariantMap> document(qsizetype size)
    {
        if (m_in.type() != QCborStreamReader::Map)
            return std::nullopt;
        QVariant top = value(0);
        // An offset short of the size means that bytes follow the map, which is refused even
        // though the map itself was read.
        if (!m_ok || m_in.lastError() != QCborError::NoError || m_in.currentOffset() != size)
            return std::nullopt;
        return top.toMap();
    }

    QVariant single(qsizetype size)
    {
        // A value inside a document: its nesting counts from one level down.
        QVariant v = value(1);
        // Damage gives the same invalid QVariant as an encoded null, so callers cannot tell the
        // two apart here.
        if (!m_ok || m_in.lastError() != QCborError::NoError || m_in.currentOffset() != size)
            return {};
        return v;
    }

private:
    // Failure is final: m_ok is not set again, and value() returns at once while it is false,
    // which ends the loops of all containers still open. The result is there so that readText()
    // can return it directly.
    bool fail()
    {
        m_ok = false;
        return false;
    }

    bool readText(QString &out, bool isKey = false)
    {
        // The raw UTF-8, chunk by chunk (a text may come in several).
        m_utf8.clear();
        for (;;) {
            // A chunk holds at most the bytes that are left: a longer declared
            // length is damage, refused before anything is allocated for it.
            const qsizetype size = m_in.currentStringChunkSize();
            if (size < 0 || size > m_size - m_in.currentOffset())
                return fail();
            // Makes room for the chunk at the end of the buffer and afterwards cuts it to what was
            // really read. At the end of the string nothing was read, so the buffer goes back to
            // its earlier size.
            const std::size_t at = m_utf8.size();
            m_utf8.resize(at + std::size_t(size));
            const auto chunk = m_in.readStringChunk(m_utf8.data() + at, size);
            if (chunk.status == QCborStreamReader::EndOfString) {
                m_utf8.resize(at);
                break;
            }
            if (chunk.status != QCborStreamReader::Ok)
                return fail();
            m_utf8.resize(at + std::size_t(chunk.data));
        }
        // For the cache, isKey only decides which length limit applies.
        out = m_cache ? m_cache->text(m_utf8, isKey) : QString::fromUtf8(m_utf8.data(), qsizetype(m_utf8.size()));
        return true;
    }

    // Skips the current element (of any kind, nested or not).
    void skip()
    {
        if (!m_in.next())
            fail();
    }

    // Expects the reader on the tagged item, already past the tag. Each path consumes that item or
    // fails; otherwise the loop of the surrounding container would take it for the next item. A
    // tag 0 on something other than text falls through to the end and reads as null.
    QVariant timestampFromTag(QCborTag tag, int depth, int tags)
    {
        if (tag == QCborTag(QCborKnownTags::DateTimeString) && m_in.isString()) {
            QString text;
            if (!readText(text))
                return {};
            // The exact form that formatTimestamp() writes is tried first and needs no general
            // date parsing.
            const std::optional<qint64> ms = parseTimestamp(text);
            if (ms)
                return QDateTime::fromMSecsSinceEpoch(*ms, Qt::UTC);
            // Other ISO 8601 forms (an offset, no milliseconds) written by others,
            // within the years a timestamp can be stored in.
            const QDateTime other = QDateTime::fromString(text, Qt::ISODateWithMs);
            if (!other.isValid() || other.toMSecsSinceEpoch() < kFirstMs || other.toMSecsSinceEpoch() > kLastMs)
                return {};
            return other.toUTC();
        }
        if (tag == QCborTag(QCborKnownTags::UnixTime_t)) {
            // The depth stays the same because a tag is not a list or map level; the tag count is
            // what bounds the recursion here.
            const QVariant seconds = value(depth, tags + 1);
            bool ok = false;
            const double s = seconds.toDouble(&ok);
            if (!ok || !std::isfinite(s))
                return {};
            const double ms = std::round(s * 1000.0);
            // Compared while still a double, since converting one that does not fit into qint64 is
            // undefined behaviour.
            if (ms < double(kFirstMs) || ms > double(kLastMs))
                return {};
            return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ms), Qt::UTC);
        }
        value(depth, tags + 1); // the tagged value of a tag we do not know
        return {};
    }

    // depth counts the lists and maps around the value (the document's map is at
    // 0), as encode() does, so that whatever reads can be stored again; tags count
    // apart, so that a value inside one keeps its level. Both are bounded.
    QVariant value(int depth, int tags = 0)
    {
        // The reader keeps an error and stays where it was: one found while
        // moving past the last item (a break where none belongs) ends the reading
        // here, or every item a container still promises would read as an empty
        // text at the same place.
        if (m_ok && m_in.lastError() != QCborError::NoError)
            fail();
        if (!m_ok)
            return {};
        // The count is handed on into lists and maps, so tags and containers nested in turn stay
        // bounded too; 100 is the largest count let through.
        if (tags > kMaxDepth) {
            fail();
            return {};
        }
        switch (m_in.type()) {
        case QCborStreamReader::UnsignedInteger: {
            const quint64 u = m_in.toUnsignedInteger();
            // The to...() functions leave the reader on the item, so each scalar case has to move
            // on by itself. Without this, the same item would be read again as the next one.
            skip();
            if (u > quint64(std::numeric_limits<qint64>::max()))
                return double(u);
            return qint64(u);
        }
        case QCborStreamReader::NegativeInteger: {
            // Qt hands out the absolute value; 0 stands for 2^64.
            const auto magnitude = quint64(m_in.toNegativeInteger());
            skip();
            constexpr quint64 kMinMagnitude = quint64(1) << 63;
            if (magnitude == 0)
                return -18446744073709551616.0;
            // Needs its own case: 2^63 does not fit into qint64, so it cannot be converted first
            // and negated afterwards, although -2^63 does fit.
            if (magnitude == kMinMagnitude)
                return std::numeric_limits<qint64>::min();
            if (magnitude > kMinMagnitude)
                return -double(magnitude);
            return -qint64(magnitude);
        }
        case QCborStreamReader::String: {
            QString text;
            // The result can be ignored: on failure m_ok is cleared, and document() or single()
            // then drops whatever was built.
            readText(text);
            return text;
        }
        case QCborStreamReader::Array: {
            // The comma runs fail() for its effect and returns an invalid QVariant. Returning
            // fail() itself would give a QVariant holding false.
            if (depth > kMaxDepth)
                return fail(), QVariant();
            QVariantList out;
            // The declared length is only a hint. At most 1024 places are reserved, so a false
            // count of billions costs little, and the list grows further as items really arrive.
            if (m_in.isLengthKnown())
                out.reserve(qsizetype(std::min<quint64>(m_in.length(), 1024)));
            if (!m_in.enterContainer())
                return fail(), QVariant();
            while (m_ok && m_in.hasNext())
                out.append(value(depth + 1, tags));
            // leaveContainer() may be called only when the reader is past the last item, which is
            // why m_ok is tested first: a loop ended by a failure may have stopped in the middle.
            if (!m_ok || !m_in.leaveContainer())
                return fail(), QVariant();
            return out;
        }
        case QCborStreamReader::Map: {
            if (depth > kMaxDepth)
                return fail(), QVariant();
            QVariantMap out;
            if (!m_in.enterContainer())
                return fail(), QVariant();
            while (m_ok && m_in.hasNext()) {
                if (m_in.isString()) {
                    QString key;
                    if (!readText(key, true))
                        break;
                    // insert() overwrites, so a repeated key leaves the size as it was: with "a"
                    // given twice, it is 1 before and after the second insert. Without
                    // m_uniqueKeys the later value simply stays.
                    const qsizetype before = out.size();
                    out.insert(key, value(depth + 1, tags));
                    if (m_uniqueKeys && out.size() == before)
                        return fail(), QVariant(); // the key was there already
                } else {
                    // An entry is two items, so two reads keep keys and values in step. They go
                    // through value() and not skip(), which puts them under the same depth limit.
                    value(depth + 1, tags); // a key that is not text: skip the entry
                    value(depth + 1, tags);
                }
            }
            if (!m_ok || !m_in.leaveContainer())
                return fail(), QVariant();
            return out;
        }
        case QCborStreamReader::Tag: {
            const QCborTag tag = m_in.toTag();
            // Moves from the tag onto the item it applies to, not past that item.
            skip();
            return timestampFromTag(tag, depth, tags);
        }
        case QCborStreamReader::Float16:
        case QCborStreamReader::Float:
        case QCborStreamReader::Double: {
            // Each of these functions is meant for its own width only, so the width picks the
            // call. Widening to double loses nothing.
            const double d = m_in.isDouble() ? m_in.toDouble()
                             : m_in.isFloat() ? double(m_in.toFloat())
                                              : double(m_in.toFloat16());
            skip();
            return d;
        }
        case QCborStreamReader::SimpleType: {
            const QCborSimpleType simple = m_in.toSimpleType();
            skip();
            if (simple == QCborSimpleType::True)
                return true;
            if (simple == QCborSimpleType::False)
                return false;
            // Null and undefined arrive here as well, together with the simple values that have no
            // meaning to this codec.
            return {};
        }
        case QCborStreamReader::ByteArray:
            skip();
            return {};
        case QCborStreamReader::Invalid:
            fail();
            return {};
        }
        skip();
        return {};
    }

    QCborStreamReader m_in;
    // Bounds the declared text lengths in readText().
    const qsizetype m_size;
    TextCache *const m_cache;
    const bool m_uniqueKeys;
    // Buffer of readText(), kept as a member so that its storage serves one text after another.
    std::string m_utf8;
    bool m_ok = true;
};

} // namespace

QVariant decodeValue(QByteArrayView encoded, TextCache *cache)
{
    if (encoded.isEmpty())
        return {};
    // Wraps the caller's bytes without copying them. They only have to live until this call
    // returns, because decoded texts are QStrings with data of their own.
    const QByteArray bytes = QByteArray::fromRawData(encoded.data(), encoded.size());
    return Decoder(bytes, cache).single(bytes.size());
}

QByteArray encodeValue(const QVariant &value)
{
    QByteArray out;
    QCborStreamWriter writer(&out);
    // Starts at depth 1, where a value directly inside a document stands, so nesting is refused at
    // the same point as in encode() and matches Decoder::single().
    Encoder(&writer).value(value, Where{}, 1);
    return out;
}

QByteArray encode(const QVariantMap &data)
{
    QByteArray out;
    QCborStreamWriter writer(&out);
    Encoder(&writer).map(data, Where{}, 0);
    return out;
}

void check(const QVariantMap &data)
{
    // Runs the same walk as encode(), so the two cannot disagree about what is refused.
    Encoder(nullptr).map(data, Where{}, 0);
}

std::optional<QVariantMap> decode(const QByteArray &bytes, TextCache *cache)
{
    if (bytes.isEmpty())
        return std::nullopt;
    return Decoder(bytes, cache).document(bytes.size());
}

std::optional<QVariantMap> decodeStrict(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return std::nullopt;
    return Decoder(bytes, nullptr, true).document(bytes.size());
}

// Open addressing over a power-of-two number of slots, at most half of them used;
// it starts small (most listings are short) and doubles as it fills.
struct TextCache::Table {
    struct Slot {
        std::uint64_t hash = 0;
        // A copy of its own, because the view given to text() may point into the decoder's buffer,
        // which the next text overwrites.
        std::string utf8;
        QString text;
        // A separate flag is needed, since the empty text with hash 0 is a valid entry.
        bool used = false;
    };
    // The number must stay a power of two: slotFor() turns a hash into an index with a mask.
    std::vector<Slot> slots = std::vector<Slot>(64);
    std::size_t used = 0;

    static std::uint64_t hashOf(std::string_view utf8)
    {
        // Eight bytes at a time (the texts are at most kMaxKeyBytes long), each
        // word mixed in by a multiply; the length seeds it.
        constexpr std::uint64_t kMul = 0x9e3779b97f4a7c15ULL;
        // Without the length, "a" and "a" followed by a zero byte would hash alike, because a
        // short last word is filled up with zeros.
        std::uint64_t h = utf8.size() * kMul;
        const char *p = utf8.data();
        std::size_t left = utf8.size();
        while (left > 0) {
            std::uint64_t word = 0;
            const std::size_t n = std::min<std::size_t>(left, 8);
            std::memcpy(&word, p, n);
            h = (h ^ word) * kMul;
            // A multiply carries differences only towards the high bits. This brings them back
            // down to the low ones, which the mask in slotFor() uses.
            h ^= h >> 29;
            p += n;
            left -= n;
        }
        return h;
    }
    // Returns the slot that holds the text, or else the free slot where it belongs. The search
    // ends because at least half of the slots are free, and a free slot proves the text absent
    // because entries are never removed.
    Slot &slotFor(std::string_view utf8, std::uint64_t hash)
    {
        const std::size_t mask = slots.size() - 1;
        for (std::size_t i = std::size_t(hash) & mask;; i = (i + 1) & mask) {
            Slot &slot = slots[i];
            if (!slot.used || (slot.hash == hash && slot.utf8 == utf8))
                return slot;
        }
    }
    void grow()
    {
        // Made as the larger, empty table; after the swap, slots is the larger one and old holds
        // the entries to move.
        std::vector<Slot> old(slots.size() * 2);
        old.swap(slots);
        for (Slot &slot : old) {
            // A larger mask sends entries to other slots, so each is placed anew by its stored
            // hash. The texts all differ, so the search ends at a free slot.
            if (slot.used)
                slotFor(slot.utf8, slot.hash) = std::move(slot);
        }
    }
};

TextCache::TextCache() : m_table(std::make_unique<Table>()) {}

// Defined here because unique_ptr needs the complete Table to delete it.
TextCache::~TextCache() = default;

QString TextCache::text(std::string_view utf8, bool isKey)
{
    // Longer texts bypass the table. Keys and values share one table, so a short text stored as a
    // value also serves as a key.
    if (utf8.size() > (isKey ? kMaxKeyBytes : kMaxValueBytes))
        return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    Table &table = *m_table;
    const std::uint64_t hash = Table::hashOf(utf8);
    // Copies of a QString share their data, so a hit allocates nothing.
    if (Table::Slot &slot = table.slotFor(utf8, hash); slot.used)
        return slot.text;
    QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    // A full table still answers for the texts it holds but takes no new ones; nothing is evicted.
    if (table.used >= kMaxEntries)
        return text;
    // Grows before the entry that would pass half: with 64 slots, the 33rd text gives 66 > 64 and
    // doubles them. With at most 256 entries the table stops at 512 slots.
    if (2 * (table.used + 1) > table.slots.size())
        table.grow();
    // Searched again because grow() may have moved everything since the first lookup.
    Table::Slot &slot = table.slotFor(utf8, hash);
    slot = Table::Slot{hash, std::string(utf8), text, true};
    ++table.used;
    return text;
}

QString formatTimestamp(qint64 ms)
{
    char buf[24];
    // The range is not checked here: the caller must keep ms within the years 1 to 9999.
    formatInto(ms, buf);
    return QString::fromLatin1(buf, 24);
}

namespace {

// Exactly "yyyy-MM-ddTHH:mm:ss.zzzZ", of any text whose letters at(i) gives as code points.
template<typename At>
std::optional<qint64> parseTimestampShape(qsizetype size, At at)
{
    static constexpr char kShape[] = "dddd-dd-ddTdd:dd:dd.dddZ";
    // The size is in UTF-16 units or in bytes, depending on the caller. Only ASCII fits the shape,
    // so a matching text has 24 of either.
    if (size != 24)
        return std::nullopt;
    for (int i = 0; i < 24; ++i) {
        const char32_t c = at(i);
        if (kShape[i] == 'd' ? !(c >= U'0' && c <= U'9') : c != char32_t(kShape[i]))
            return std::nullopt;
    }
    // The shape check has already proved these positions to be digits.
    const auto num = [&at](int from, int width) {
        qint64 v = 0;
        for (int i = 0; i < width; ++i)
            v = v * 10 + qint64(at(from + i) - U'0');
        return v;
    };
    const qint64 y = num(0, 4);
    const auto mo = unsigned(num(5, 2));
    const auto d = unsigned(num(8, 2));
    const qint64 h = num(11, 2), mi = num(14, 2), s = num(17, 2), ms = num(20, 3);
    // Hour 24 and second 60 are refused. The milliseconds need no test, as three digits cannot
    // pass 999.
    if (y < 1 || mo < 1 || mo > 12 || d < 1 || h > 23 || mi > 59 || s > 59)
        return std::nullopt;
    static constexpr unsigned kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // The month is known to be 1 to 12 by now, so the index is in range. The table gives February
    // 29 days, hence the second test: 1900-02-29 is refused and 2000-02-29 passes.
    if (d > kDays[mo - 1] || (mo == 2 && d == 29 && !leap))
        return std::nullopt;
    // For example, 1970-01-02T00:00:01.000Z gives 1 * 86400000 + 1000 = 86401000.
    return daysFromCivil(y, mo, d) * kMsPerDay + ((h * 60 + mi) * 60 + s) * 1000 + ms;
}

} // namespace

std::optional<qint64> parseTimestamp(QStringView text)
{
    // Surrogates need no decoding, since no unit outside ASCII fits the shape.
    return parseTimestampShape(text.size(), [text](int i) { return char32_t(text[i].unicode()); });
}

std::optional<qint64> parseTimestamp(std::string_view utf8)
{
    return parseTimestampShape(qsizetype(utf8.size()),
                               [utf8](int i) { return char32_t(static_cast<unsigned char>(utf8[std::size_t(i)])); });
}

} // namespace velmo::cbor

/*
 * Walks the entries of an encoded document map one by one, straight from the bytes, without
 * building a QVariantMap. The constructor reads the map's head; each next() then checks one whole
 * entry and sets its key and the range of its value, from which the accessors answer. Since next()
 * has already validated that range, the accessors trust the lengths in it. Damage, or a form
 * outside the plain subset, clears m_plain and leaves no current entry. Keys and texts returned as
 * string_view point into the document's bytes and must not outlive them.
 */
#include "values/cbor_document_view.h"

#include <QVariantList>

#include <algorithm>
#include <cstring>
#include <limits>

namespace velmo::cbor {

namespace {

// The major types as CBOR numbers them, the top three bits of an item's first byte. The code
// shifts these values into place, so they are part of the format.
enum Major { kUnsigned = 0, kNegative = 1, kBytes = 2, kText = 3, kArray = 4, kMap = 5, kTag = 6, kSimple = 7 };

// The low five bits of null; with the major type kSimple they make the byte 0xf6.
constexpr int kNull = 22;

// Writes the shortest form, with the argument in big-endian order. For kMap, 10 gives 0xaa, 24
// gives 0xb8 0x18 and 500 gives 0xb9 0x01 0xf4.
void appendHead(QByteArray &out, int major, quint64 n)
{
    const auto first = char(major << 5);
    if (n < 24) {
        out.append(char(first | char(n)));
        return;
    }
    int bytes = 8;
    char info = 27;
    if (n <= 0xff) {
        bytes = 1;
        info = 24;
    } else if (n <= 0xffff) {
        bytes = 2;
        info = 25;
    } else if (n <= 0xffffffffULL) {
        bytes = 4;
        info = 26;
    }
    out.append(char(first | info));
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char((n >> (8 * i)) & 0xff));
}

} // namespace

bool isValidUtf8(std::string_view text)
{
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const auto *end = p + text.size();
    while (p < end) {
        // Runs of ASCII, the common case, eight bytes at a time.
        while (end - p >= 8) {
            quint64 word;
            std::memcpy(&word, p, sizeof word);
            // Bytes outside ASCII have their top bit set. The test covers all eight at once and
            // does not depend on the byte order.
            if (word & 0x8080808080808080ULL)
                break;
            p += 8;
        }
        // The fast loop may stop exactly at the end, where reading *p would be out of bounds.
        if (p == end)
            break;
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int more = 0;
        char32_t code = 0;
        // The smallest code point that needs this many bytes. A smaller result is an overlong
        // form, such as 0xc0 0x80 for 0, and is refused below.
        char32_t least = 0;
        if ((c & 0xe0) == 0xc0) {
            more = 1;
            code = c & 0x1f;
            least = 0x80;
        } else if ((c & 0xf0) == 0xe0) {
            more = 2;
            code = c & 0x0f;
            least = 0x800;
        } else if ((c & 0xf8) == 0xf0) {
            more = 3;
            code = c & 0x07;
            least = 0x10000;
        } else {
            // A continuation byte, or one from 0xf8 up, cannot start a character.
            return false;
        }
        // The sequence takes more + 1 bytes: with two left, a three-byte character (more = 2) is
        // cut short.
        if (end - p <= more)
            return false;
        for (int i = 1; i <= more; ++i) {
            if ((p[i] & 0xc0) != 0x80)
                return false;
            code = (code << 6) | (p[i] & 0x3f);
        }
        if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
        p += more + 1;
    }
    return true;
}

DocumentView::DocumentView(QByteArrayView bytes) : m_bytes(bytes)
{
    int major = 0;
    int info = 0;
    // For a map the argument is the number of entries, so m_size counts entries and not bytes.
    // Empty input already fails in head().
    if (!head(m_pos, major, m_size, info) || major != kMap)
        fail();
}

bool DocumentView::fail()
{
    // No current entry from here on: the accessors answer nothing rather than
    // read from where the damage was found.
    m_plain = false;
    m_key = {};
    m_entryStart = m_valueStart = m_valueEnd = 0;
    return false;
}

// Reads the head of the item at `at`: its major type and its argument (a length,
// a count, a value). Indefinite lengths and reserved forms are not plain.
bool DocumentView::head(qsizetype &at, int &major, quint64 &argument, int &info) const
{
    if (at >= m_bytes.size())
        return false;
    const auto first = static_cast<unsigned char>(m_bytes[at++]);
    major = first >> 5;
    info = first & 0x1f;
    if (info < 24) {
        argument = quint64(info);
        return true;
    }
    if (info > 27)
        return false;
    // Info 24 to 27 stands for 1, 2, 4 or 8 bytes, highest first: 25 followed by 0x01 0xf4 reads
    // as 500.
    const int size = 1 << (info - 24);
    if (m_bytes.size() - at < size)
        return false;
    argument = 0;
    for (int i = 0; i < size; ++i)
        argument = (argument << 8) | static_cast<unsigned char>(m_bytes[at++]);
    return true;
}

bool DocumentView::skipItem(qsizetype &at, int depth) const
{
    // Bounds the recursion. Tags use up levels here as well, unlike in the stream decoder, which
    // counts them apart.
    if (depth > kMaxPlainDepth)
        return false;
    int major = 0;
    int info = 0;
    quint64 argument = 0;
    if (!head(at, major, argument, info))
        return false;
    switch (major) {
    case kUnsigned:
    case kNegative:
        return true;
    case kBytes:
    case kText: {
        // Compared as unsigned before the cast, so a huge length cannot turn into a negative
        // qsizetype.
        if (argument > quint64(m_bytes.size() - at))
            return false;
        const auto length = qsizetype(argument);
        if (major == kText && !isValidUtf8(std::string_view(m_bytes.data() + at, std::size_t(length))))
            return false;
        at += length;
        return true;
    }
    case kArray:
    case kMap: {
        // Every item takes at least one byte: a count beyond what is left is damage.
        const quint64 items = major == kMap ? argument * 2 : argument;
        // A map entry is two items, and doubling can wrap: a count of 2^63 would give 0 items.
        // Testing the count itself first rules that out.
        if (argument > quint64(m_bytes.size()) || items > quint64(m_bytes.size() - at))
            return false;
        for (quint64 i = 0; i < items; ++i) {
            if (!skipItem(at, depth + 1))
                return false;
        }
        return true;
    }
    case kTag:
        return skipItem(at, depth + 1);
    case kSimple:
        // false, true, null, undefined and the three float widths.
        return (info >= 20 && info <= 23) || (info >= 25 && info <= 27);
    }
    return false;
}

bool DocumentView::next()
{
    if (!m_plain)
        return false;
    if (m_read == m_size) {
        // The entries must use up the input exactly; bytes after the last one count as damage.
        if (m_pos != m_bytes.size())
            return fail();
        m_key = {};
        m_entryStart = m_valueStart = m_valueEnd = 0;
        return false;
    }
    m_entryStart = m_pos;
    int major = 0;
    int info = 0;
    quint64 length = 0;
    // A key that is not text ends the plain reading, whereas decode() skips such an entry.
    if (!head(m_pos, major, length, info) || major != kText || length > quint64(m_bytes.size() - m_pos))
        return fail();
    const std::string_view key(m_bytes.data() + m_pos, std::size_t(length));
    if (!isValidUtf8(key))
        return fail();
    m_pos += qsizetype(length);
    m_valueStart = m_pos;
    // Checks the value and finds its end in one pass, leaving m_pos at the next entry. Depth 1 is
    // the level of a value directly inside the document.
    if (!skipItem(m_pos, 1))
        return fail();
    m_valueEnd = m_pos;
    m_key = key;
    ++m_read;
    return true;
}

bool DocumentView::valueHead(qsizetype &at, int &major, quint64 &argument) const
{
    // The range is empty after the last entry and after a failure, so the accessors have nothing
    // to read then.
    if (m_valueEnd <= m_valueStart)
        return false;
    at = m_valueStart;
    int info = 0;
    return head(at, major, argument, info);
}

std::optional<std::string_view> DocumentView::textBytes() const
{
    qsizetype at = 0;
    int major = 0;
    quint64 length = 0;
    if (!valueHead(at, major, length) || major != kText)
        return std::nullopt;
    // The length needs no test: next() has found that many bytes and checked that they are UTF-8.
    return std::string_view(m_bytes.data() + at, std::size_t(length));
}

std::optional<qint64> DocumentView::timestampMs() const
{
    // Tag 0 (a date-time text) in one byte, then a text of 24 bytes in one byte.
    constexpr unsigned char kDateTimeTag = kTag << 5;
    constexpr unsigned char kText24 = (kText << 5) | 24;
    // The size is compared first, which keeps the three byte reads within the value. Other ways to
    // write a date-time give nullopt here, though toVariant() may still read them.
    if (m_valueEnd - m_valueStart != 2 + 1 + 24 || static_cast<unsigned char>(m_bytes[m_valueStart]) != kDateTimeTag
        || static_cast<unsigned char>(m_bytes[m_valueStart + 1]) != kText24
        || static_cast<unsigned char>(m_bytes[m_valueStart + 2]) != 24)
        return std::nullopt;
    return parseTimestamp(std::string_view(m_bytes.data() + m_valueStart + 3, 24));
}

std::optional<QString> DocumentView::text(TextCache *cache) const
{
    const std::optional<std::string_view> utf8 = textBytes();
    if (!utf8)
        return std::nullopt;
    if (cache)
        return cache->text(*utf8, false);
    return QString::fromUtf8(utf8->data(), qsizetype(utf8->size()));
}

std::optional<qint64> DocumentView::integer() const
{
    qsizetype at = 0;
    int major = 0;
    quint64 argument = 0;
    if (!valueHead(at, major, argument) || (major != kUnsigned && major != kNegative))
        return std::nullopt;
    constexpr auto kMax = quint64(std::numeric_limits<qint64>::max());
    if (argument > kMax)
        return std::nullopt; // decode() reads these as doubles
    // CBOR stores a negative number as n for -1 - n: 0 means -1, and the largest n let through
    // gives the smallest qint64 without overflow.
    return major == kUnsigned ? qint64(argument) : -1 - qint64(argument);
}

bool DocumentView::isNull() const
{
    // Undefined (0xf7) answers false here, although toVariant() reads it as null too.
    return m_valueEnd > m_valueStart && static_cast<unsigned char>(m_bytes[m_valueStart]) == ((kSimple << 5) | kNull);
}

// The common kinds of value (texts, integers, lists, maps, bool, null) built here
// from bytes skipItem() has already checked; false for anything else (a tag, a
// float, an integer decode() reads as a double), which decodeValue() then reads.
bool DocumentView::readPlain(qsizetype &at, TextCache *cache, QVariant &out) const
{
    int major = 0;
    int info = 0;
    quint64 argument = 0;
    // The result needs no check, as skipItem() has accepted these same bytes.
    head(at, major, argument, info);
    constexpr auto kMax = quint64(std::numeric_limits<qint64>::max());
    switch (major) {
    case kUnsigned:
    case kNegative:
        if (argument > kMax)
            return false;
        out = major == kUnsigned ? qint64(argument) : -1 - qint64(argument);
        return true;
    case kBytes:
        // Byte strings read as null, as in decode(), but their bytes must be passed over to reach
        // the next item.
        at += qsizetype(argument);
        out = QVariant();
        return true;
    case kText: {
        const std::string_view utf8(m_bytes.data() + at, std::size_t(argument));
        at += qsizetype(argument);
        out = cache ? cache->text(utf8, false) : QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
        return true;
    }
    case kArray: {
        QVariantList list;
        // The count is known to fit the bytes, but a QVariant takes far more room than the single
        // byte an item may need, so the reserve is capped.
        list.reserve(qsizetype(std::min<quint64>(argument, 1024)));
        for (quint64 i = 0; i < argument; ++i) {
            QVariant item;
            // One item that is not plain gives up the whole list, and with it the whole value.
            if (!readPlain(at, cache, item))
                return false;
            list.append(std::move(item));
        }
        out = std::move(list);
        return true;
    }
    case kMap: {
        QVariantMap map;
        for (quint64 i = 0; i < argument; ++i) {
            int keyMajor = 0;
            quint64 length = 0;
            head(at, keyMajor, length, info);
            if (keyMajor != kText)
                return false;
            const std::string_view utf8(m_bytes.data() + at, std::size_t(length));
            at += qsizetype(length);
            QVariant value;
            if (!readPlain(at, cache, value))
                return false;
            // insert() overwrites, so the last of two equal keys counts, as in decode().
            map.insert(cache ? cache->text(utf8, true) : QString::fromUtf8(utf8.data(), qsizetype(utf8.size())),
                       std::move(value));
        }
        out = std::move(map);
        return true;
    }
    case kSimple:
        if (info == 20 || info == 21) {
            out = info == 21;
            return true;
        }
        if (info == 22 || info == 23) {
            out = QVariant();
            return true;
        }
        return false;
    }
    return false;
}

QVariant DocumentView::toVariant(TextCache *cache) const
{
    qsizetype at = m_valueStart;
    QVariant out;
    // When readPlain() gives up, at and out may be left halfway. The fallback therefore reads the
    // whole value again from its start; one float in a list is enough for that.
    if (m_valueEnd > m_valueStart && readPlain(at, cache, out))
        return out;
    return decodeValue(encodedValue(), cache);
}

std::optional<DocumentView::Items> DocumentView::listItems() const
{
    qsizetype at = 0;
    int major = 0;
    quint64 count = 0;
    if (!valueHead(at, major, count) || major != kArray)
        return std::nullopt;
    // next() has checked the whole value: every item is there and well formed.
    Items items;
    for (quint64 i = 0; i < count; ++i) {
        const qsizetype start = at;
        // Used to find where the item ends. Depth 2 is the level the items had when next() checked
        // the list at 1, so the depth limit falls at the same place.
        if (!skipItem(at, 2))
            return std::nullopt;
        // The slice covers the item's head and content, so it can be handed to decodeValue() by
        // itself.
        items.append(m_bytes.sliced(start, at - start));
    }
    return items;
}

bool DocumentView::isMap(QByteArrayView encoded)
{
    // Looks at the first byte only; whether the rest is well formed is not checked.
    return !encoded.isEmpty() && (static_cast<unsigned char>(encoded[0]) >> 5) == kMap;
}

QByteArray DocumentView::mapHead(quint64 n)
{
    QByteArray out;
    // Only the head: the caller has to add exactly n keys, each followed by its value.
    appendHead(out, kMap, n);
    return out;
}

QByteArray DocumentView::encodedText(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    // Nine bytes is the longest head: the first byte and an eight-byte length.
    out.reserve(utf8.size() + 9);
    appendHead(out, kText, quint64(utf8.size()));
    out.append(utf8);
    return out;
}

} // namespace velmo::cbor

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <string_view>

namespace velmo::cbor {

// Document values as CBOR (RFC 8949), keeping every type the store knows:
//
//   QVariant                                      CBOR                         read back as
//   invalid QVariant, std::nullptr_t              null                         QVariant()
//   bool                                          true / false                 bool
//   int, uint, qint64, short, char, ... (whole)   integer                      qint64
//   double, float                                 double (never narrowed)      double
//   QString, QChar                                text                         QString
//   QUrl                                          text (fully encoded form)    QString
//   QDateTime                                     tag 0, "2024-03-07T10:11:12.345Z" (UTC)
//                                                                              QDateTime, Qt::UTC
//   QVariantList, QStringList                     array                        QVariantList
//   QVariantMap, QVariantHash                     map with text keys           QVariantMap
//   QJsonValue / QJsonObject / QJsonArray         as their QVariant form
//
// Everything else (QByteArray, QDate, QTime, QPoint, custom types, ...) has no
// place in a document and is refused, as are an invalid QDateTime, a date-time
// outside the years 1 to 9999, an unsigned integer above the 64-bit signed range
// and lists/maps nested deeper than kMaxDepth. Refusals throw PlatformError(Invalid)
// naming the key path of the offending value ("a.b[1]").
//
// Reading is tolerant of CBOR this codec does not write: tag 1 (epoch seconds)
// and other ISO 8601 forms of tag 0 read as timestamps (null outside the years 1
// to 9999); integers beyond the 64-bit signed range read as doubles; byte
// strings, other tags, undefined and simple values read as null; entries with
// non-text keys are skipped; of a key given twice the last value counts.
//
// Reading never trusts what the bytes say about themselves: damaged bytes
// (truncated, a length or count beyond the bytes left, a break out of place,
// lists and maps nested deeper than kMaxDepth, more than kMaxDepth tags around
// a value) read as no document, and nothing is allocated by a declared length
// before the bytes it declares were found. Whatever reads can be encoded again.

inline constexpr int kMaxDepth = 100;

// The stored form of a document's key/value map. Throws PlatformError(Invalid).
QByteArray encode(const QVariantMap &data);

// Checks that every value could be stored, without producing bytes. Throws
// PlatformError(Invalid) exactly where encode would.
void check(const QVariantMap &data);

// Shares equal texts among the documents decoded with one cache, so that a
// listing of thousands of documents allocates, and later frees, each of them
// once: every map key (documents of a collection share their keys) and short
// values ("todo", dates, names). One thread at a time.
class TextCache {
public:
    TextCache();
    ~TextCache();
    TextCache(const TextCache &) = delete;
    TextCache &operator=(const TextCache &) = delete;

    // Keys up to kMaxKeyBytes and values up to kMaxValueBytes UTF-8 bytes are
    // shared, at most kMaxEntries different ones: enough for the keys and the
    // values that repeat (statuses, phases, names); a bigger table spends more on
    // storing one-off values than sharing saves.
    static constexpr std::size_t kMaxKeyBytes = 64;
    static constexpr std::size_t kMaxValueBytes = 16;
    static constexpr std::size_t kMaxEntries = 256;

    QString text(std::string_view utf8, bool isKey);

private:
    struct Table;
    std::unique_ptr<Table> m_table;
};

// nullopt when the bytes are not exactly one well-formed CBOR map (damaged or
// foreign data).
std::optional<QVariantMap> decode(const QByteArray &bytes, TextCache *cache = nullptr);
// As decode(), and nullopt too when a map, at any depth, holds a key twice: for
// documents that come from outside (a request to the team server), whose meaning
// must not depend on which of two values a reader keeps. Stored documents never
// hold a key twice (encode() writes maps), and decode() keeps the last, as the
// document view does.
std::optional<QVariantMap> decodeStrict(const QByteArray &bytes);

// One encoded value (not a whole document), read as decode() reads the values of a
// document; null when the bytes are not one well-formed value.
QVariant decodeValue(QByteArrayView encoded, TextCache *cache = nullptr);
// One value's stored form, as encode() writes it inside a document. Throws
// PlatformError(Invalid) where encode would.
QByteArray encodeValue(const QVariant &value);

// "yyyy-MM-ddTHH:mm:ss.zzzZ" of a valid UTC instant in the years 1 to 9999, and back.
QString formatTimestamp(qint64 msecsSinceEpoch);
std::optional<qint64> parseTimestamp(QStringView text);
// The same for the text's UTF-8 bytes.
std::optional<qint64> parseTimestamp(std::string_view utf8);

} // namespace velmo::cbor

/*
 * Checks the CBOR codec for stored documents: timestamps as text, values written by other
 * encoders, damaged input and repeated keys. Most cases wrap one value as {"v": value}, decode it,
 * and compare the result or demand that there is none. decode() is the tolerant reader, which
 * turns values it has no type for into null, while decodeStrict() also refuses a key given twice.
 * Where a document can be read, encoding it again must give bytes that read back the same way.
 */
#include "values/cbor_codec.h"

#include "support/damaged_cbor.h"

#include <gtest/gtest.h>

#include <QCborArray>
#include <QCborMap>
#include <QCborStreamWriter>
#include <QCborValue>
#include <QDateTime>
#include <QRandomGenerator>

#include <cmath>
#include <limits>

using namespace velmo;

namespace {

QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

} // namespace

class StoreTimestampText : public ::testing::TestWithParam<QDateTime> {};

// Qt's own formatting is the reference for the text, and parsing that text must give back the same
// millisecond.
TEST_P(StoreTimestampText, MatchesQtAndParsesBack)
{
    const qint64 ms = GetParam().toMSecsSinceEpoch();
    const QString text = cbor::formatTimestamp(ms);
    EXPECT_EQ(text, GetParam().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")));
    EXPECT_EQ(cbor::parseTimestamp(text), ms);
}

// Both ends of the supported years, the millisecond before 1970, which is a negative count, and
// leap days. 2000 and 1600 have a 29 February, while in 1900 the first of March follows the 28th.
INSTANTIATE_TEST_SUITE_P(Store, StoreTimestampText,
                         ::testing::Values(utc(1, 1, 1), utc(9999, 12, 31, 23, 59, 59, 999), utc(1970, 1, 1),
                                           utc(1969, 12, 31, 23, 59, 59, 999), utc(2024, 2, 29, 12, 0, 0, 1),
                                           utc(2000, 2, 29), utc(1900, 3, 1), utc(1600, 2, 29, 1, 2, 3, 4),
                                           utc(2024, 3, 7, 10, 11, 12, 345), utc(2100, 12, 31, 23, 59, 59, 999)));

TEST(StoreTimestampText, AgreesWithQtAcrossTheWholeRange)
{
    // A fixed seed, so a failure comes back with the same values on the next run.
    QRandomGenerator random(20240307);
    const qint64 first = utc(1, 1, 1).toMSecsSinceEpoch();
    const qint64 last = utc(9999, 12, 31, 23, 59, 59, 999).toMSecsSinceEpoch();
    for (int i = 0; i < 20000; ++i) {
        // The upper bound of bounded() is exclusive; the added 1 lets the last millisecond of year
        // 9999 be drawn as well.
        const qint64 ms = first + qint64(random.bounded(quint64(last - first) + 1));
        const QDateTime reference = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
        ASSERT_EQ(cbor::formatTimestamp(ms), reference.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"))) << ms;
        ASSERT_EQ(cbor::parseTimestamp(cbor::formatTimestamp(ms)), ms);
    }
}

class StoreTimestampRefused : public ::testing::TestWithParam<const char *> {};

TEST_P(StoreTimestampRefused, IsNotATimestamp)
{
    EXPECT_FALSE(cbor::parseTimestamp(QString::fromLatin1(GetParam())).has_value());
}

// Days that the month or year lacks, a month, hour and minute one past their range, and year 0.
// The rest break the fixed form: no Z, a space for the T, two digits of milliseconds, a letter
// among the digits, and no text.
INSTANTIATE_TEST_SUITE_P(Store, StoreTimestampRefused,
                         ::testing::Values("2024-02-30T00:00:00.000Z", "2023-02-29T00:00:00.000Z",
                                           "2024-13-01T00:00:00.000Z", "2024-03-07T24:00:00.000Z",
                                           "2024-03-07T10:60:00.000Z", "0000-01-01T00:00:00.000Z",
                                           "2024-03-07T10:11:12.345", "2024-03-07 10:11:12.345Z",
                                           "2024-03-07T10:11:12.34Z", "2024-0a-07T10:11:12.345Z", ""));

namespace {

// CBOR that other writers produce, and what a document read makes of it.
struct ForeignValue {
    // Becomes the suffix of the test's name, so it may hold only letters and digits and must be
    // unique in its table.
    const char *name;
    QByteArray stored; // one encoded CBOR value
    QVariant read;
};

QByteArray encoded(const QCborValue &value) { return value.toCbor(); }

// GoogleTest finds this by the argument's type and prints the name in place of the raw bytes of
// the struct.
void PrintTo(const ForeignValue &c, std::ostream *os) { *os << c.name; }

// 2024-03-07T10:11:12.345Z, the moment that the tagged cases below express as a fraction of
// seconds and with an offset of one hour.
const QDateTime kMoment = QDateTime::fromMSecsSinceEpoch(1709806272345, Qt::UTC);

// An invalid QVariant as the last member means that the key stays but its value reads as null.
// Integers beyond the signed 64-bit range become doubles: head 3b stands for -1 - n, so with all
// bits set it is -2^64. With n = 2^63 - 1 it is -2^63, which still fits and stays an integer. A
// map entry whose key is not text is dropped, and its neighbours are kept.
const ForeignValue kForeign[] = {
    {"EpochSecondsInteger", encoded(QCborValue(QCborKnownTags::UnixTime_t, 1709806272)),
     QDateTime::fromMSecsSinceEpoch(1709806272000, Qt::UTC)},
    {"EpochSecondsFraction", encoded(QCborValue(QCborKnownTags::UnixTime_t, 1709806272.345)), kMoment},
    {"IsoWithOffset",
     encoded(QCborValue(QCborKnownTags::DateTimeString, QStringLiteral("2024-03-07T11:11:12.345+01:00"))), kMoment},
    {"IsoWithoutMilliseconds", encoded(QCborValue(QCborKnownTags::DateTimeString, QStringLiteral("2024-03-07T10:11:12Z"))),
     QDateTime::fromMSecsSinceEpoch(1709806272000, Qt::UTC)},
    {"IsoGarbage", encoded(QCborValue(QCborKnownTags::DateTimeString, QStringLiteral("yesterday"))), QVariant()},
    // Year 10000 in UTC: no timestamp a document can store.
    {"IsoOutsideTheStorableYears",
     encoded(QCborValue(QCborKnownTags::DateTimeString, QStringLiteral("9999-12-31T23:00:00-05:00"))), QVariant()},
    {"OtherTag", encoded(QCborValue(QCborKnownTags::Url, QStringLiteral("https://example.org"))), QVariant()},
    {"Bytes", encoded(QCborValue(QByteArray("raw"))), QVariant()},
    {"Undefined", encoded(QCborValue(QCborValue::Undefined)), QVariant()},
    {"SimpleValue", encoded(QCborValue(QCborSimpleType(99))), QVariant()},
    {"SinglePrecisionFloat", QByteArray::fromHex("fa3f000000"), 0.5},
    {"HalfPrecisionFloat", QByteArray::fromHex("f93800"), 0.5},
    {"UnsignedBeyondSignedRange", QByteArray::fromHex("1bffffffffffffffff"), double(std::numeric_limits<quint64>::max())},
    {"NegativeBeyondSignedRange", QByteArray::fromHex("3bffffffffffffffff"), -18446744073709551616.0},
    {"SmallestSigned", QByteArray::fromHex("3b7fffffffffffffff"), std::numeric_limits<qint64>::min()},
    {"MapWithNonTextKey", encoded(QCborMap{{1, QStringLiteral("skipped")}, {QStringLiteral("k"), true}}),
     QVariantMap{{QStringLiteral("k"), true}}},
    {"NestedArray", encoded(QCborArray{QCborArray{1}, QCborMap{{QStringLiteral("a"), QCborArray{}}}}),
     QVariantList{QVariantList{qint64(1)}, QVariantMap{{QStringLiteral("a"), QVariantList()}}}},
};

} // namespace

class StoreForeignCbor : public ::testing::TestWithParam<ForeignValue> {};

TEST_P(StoreForeignCbor, ReadsTolerantly)
{
    // {"v": <the value>}
    const QByteArray bytes = QByteArray::fromHex("a16176") + GetParam().stored;
    const std::optional<QVariantMap> doc = cbor::decode(bytes);
    ASSERT_TRUE(doc.has_value());
    const QVariant v = doc->value(QStringLiteral("v"));
    // Types are compared first because QVariant equality converts between numeric types, so an
    // integer 1 would equal a double 1.0.
    EXPECT_EQ(v.typeId(), GetParam().read.typeId()) << v.metaType().name();
    EXPECT_EQ(v, GetParam().read);
    if (v.typeId() == QMetaType::QDateTime) {
        // Two QDateTime values are equal when they name the same instant, whatever their time
        // zone, so UTC needs a check of its own.
        EXPECT_EQ(v.toDateTime().timeSpec(), Qt::UTC);
    }
}

INSTANTIATE_TEST_SUITE_P(Store, StoreForeignCbor, ::testing::ValuesIn(kForeign),
                         [](const ::testing::TestParamInfo<ForeignValue> &info) { return std::string(info.param.name); });

TEST(StoreForeignCbor, IndefiniteLengthContainersAndChunkedText)
{
    QByteArray bytes;
    QCborStreamWriter w(&bytes);
    // Called without a count, startMap() and startArray() write the indefinite-length forms that
    // end in a break byte.
    w.startMap();
    w.append(QStringLiteral("list"));
    w.startArray();
    w.append(1);
    w.append(QStringLiteral("two"));
    w.endArray();
    // A key with no value yet; the bytes added by hand below supply it.
    w.append(QStringLiteral("text"));
    w.endMap();
    // "text": a text string in two chunks, "ab" + "c", spliced in by hand.
    bytes.chop(1);
    // The map's break byte has just been cut off. 7f opens the chunked text, 62 6162 is "ab", 61
    // 63 is "c", the first ff ends the text and the second ends the map again.
    bytes += QByteArray::fromHex("7f626162616" "3ff" "ff");
    const std::optional<QVariantMap> doc = cbor::decode(bytes);
    ASSERT_TRUE(doc.has_value());
    EXPECT_EQ(doc->value(QStringLiteral("list")), (QVariantList{qint64(1), QStringLiteral("two")}));
    EXPECT_EQ(doc->value(QStringLiteral("text")), QStringLiteral("abc"));
}

namespace {

// Damaged documents, each of them once a fault of the reader.
struct DamagedDocument {
    const char *name;
    QByteArray bytes;
};

void PrintTo(const DamagedDocument &c, std::ostream *os) { *os << c.name; }

// 0x81 is the head of a list with one item, so each such byte adds a level, and the integer 1 sits
// in the innermost list.
QByteArray deeplyNested(int lists)
{
    // {"v": [[[...1...]]]}
    return test::documentOf(QByteArray(lists, char(0x81)) + QByteArray::fromHex("01"));
}

// 7b announces a text whose length follows in eight bytes, far more than the few bytes that
// remain. The length is tried as a value, as a key, inside a tagged date and as a chunk of a
// longer text, since each of these reads a length. The last case goes one level past kMaxDepth.
const DamagedDocument kDamaged[] = {
    // The text was sized by its declared length (2^62) before the length was
    // checked against the bytes left: std::bad_alloc ended the program.
    {"TextDeclaringMoreThanTheBytesLeft", QByteArray::fromHex("a161767b4000000000000000") + QByteArray(11, 'x')},
    {"KeyDeclaringMoreThanTheBytesLeft", QByteArray::fromHex("a17b7fffffffffffffff616101")},
    {"DateTimeTextDeclaringMoreThanTheBytesLeft", QByteArray::fromHex("a16176c07b400000000000000061")},
    {"ChunkDeclaringMoreThanTheBytesLeft", QByteArray::fromHex("a161767f7b4000000000000000616161ff")},
    // A break where a list of 2.7 billion items still promised more: the reader
    // stopped there, and every promised item read as an empty text in its place.
    {"BreakInsideACountedList", QByteArray::fromHex("a161769aa46763726161ff")},
    // Read, but deeper than encode() writes: the document could not be stored again.
    {"ListsNestedDeeperThanStorable", deeplyNested(cbor::kMaxDepth + 1)},
};

} // namespace

class StoreDamagedCbor : public ::testing::TestWithParam<DamagedDocument> {};

TEST_P(StoreDamagedCbor, IsNotADocument)
{
    const QByteArray &bytes = GetParam().bytes;
    EXPECT_FALSE(cbor::decode(bytes).has_value());
    EXPECT_FALSE(cbor::decodeStrict(bytes).has_value());
    // Three bytes are the map head and the key "v". In the case of the damaged key the slice
    // starts inside its length, at an ff, which is no value either.
    EXPECT_FALSE(cbor::decodeValue(QByteArrayView(bytes).sliced(3)).isValid()); // the value after "v"
}

INSTANTIATE_TEST_SUITE_P(Store, StoreDamagedCbor, ::testing::ValuesIn(kDamaged),
                         [](const ::testing::TestParamInfo<DamagedDocument> &info) { return std::string(info.param.name); });

TEST(StoreDamagedCbor, NestedAsDeepAsStorableReadsAndStoresAgain)
{
    // Exactly at the limit, as the counterpart of the case one level deeper that is refused.
    // Reading and writing must agree on this depth, or a document could be read but not saved.
    const std::optional<QVariantMap> doc = cbor::decode(deeplyNested(cbor::kMaxDepth));
    ASSERT_TRUE(doc.has_value());
    EXPECT_EQ(cbor::encode(*doc), deeplyNested(cbor::kMaxDepth));
}

TEST(StoreDamagedCbor, TheRfc8949ExamplesReadAndStoreAgain)
{
    for (const char *hex : test::kRfc8949Examples) {
        const std::optional<QVariantMap> doc = cbor::decode(test::documentOf(QByteArray::fromHex(hex)));
        ASSERT_TRUE(doc.has_value()) << hex;
        const QByteArray stored = cbor::encode(*doc);
        // Compares two encodings, not the example with its encoding, because tolerant reading may
        // turn an example into another form or null. Comparing bytes also holds for NaN, which
        // does not equal itself.
        ASSERT_EQ(cbor::encode(cbor::decode(stored).value_or(QVariantMap())), stored) << hex;
    }
}

TEST(StoreDamagedCbor, TheRfc8949ExamplesCutShortOrDeclaringTooMuchAreNotDocuments)
{
    const QList<QByteArray> damaged = test::damagedDocuments();
    // Guards the loop below, which would pass without checking anything if the list were empty.
    ASSERT_GT(damaged.size(), 1000);
    for (const QByteArray &bytes : damaged) {
        ASSERT_FALSE(cbor::decode(bytes).has_value()) << bytes.toHex().toStdString();
        ASSERT_FALSE(cbor::decodeStrict(bytes).has_value()) << bytes.toHex().toStdString();
    }
}

namespace {

struct RepeatedKey {
    const char *name;
    QByteArray bytes;
    QVariantMap read; // by decode(): the last value counts
};

void PrintTo(const RepeatedKey &c, std::ostream *os) { *os << c.name; }

// The key is repeated at the top, in a nested map and in a map inside a list, so a check of the
// outermost map alone would miss two cases. In the last one the key "k" comes as 61 6b and then in
// chunks as 7f 61 6b ff: different bytes but the same text, so keys must be compared after
// decoding.
const RepeatedKey kRepeated[] = {
    {"AtTheTop", QByteArray::fromHex("a2616b01616b02"), {{QStringLiteral("k"), qint64(2)}}},
    {"InANestedMap", QByteArray::fromHex("a16176a2616101616102"),
     {{QStringLiteral("v"), QVariantMap{{QStringLiteral("a"), qint64(2)}}}}},
    {"InAMapInAList", QByteArray::fromHex("a1617681a2616101616102"),
     {{QStringLiteral("v"), QVariantList{QVariantMap{{QStringLiteral("a"), qint64(2)}}}}}},
    {"OnceWholeOnceInChunks", QByteArray::fromHex("a2616b017f616bff02"), {{QStringLiteral("k"), qint64(2)}}},
};

} // namespace

// A document from outside (a request to the team server) means one thing to
// every reader: a key given twice refuses it. Stored documents never hold one;
// decode() keeps the last, as the document view does.
class StoreRepeatedKey : public ::testing::TestWithParam<RepeatedKey> {};

// Both readers get the same bytes. The tolerant result is compared as a whole, so an empty
// optional fails as well.
TEST_P(StoreRepeatedKey, StrictReadingRefusesItTolerantReadingKeepsTheLast)
{
    EXPECT_FALSE(cbor::decodeStrict(GetParam().bytes).has_value());
    EXPECT_EQ(cbor::decode(GetParam().bytes), GetParam().read);
}

INSTANTIATE_TEST_SUITE_P(Store, StoreRepeatedKey, ::testing::ValuesIn(kRepeated),
                         [](const ::testing::TestParamInfo<RepeatedKey> &info) { return std::string(info.param.name); });

// The counterpart to the refusals: nested maps and lists whose keys are distinct must pass the
// strict reader unchanged.
TEST(StoreRepeatedKey, StrictReadingReadsWhatEncodeWrites)
{
    const QVariantMap doc{{QStringLiteral("a"), QVariantMap{{QStringLiteral("b"), QVariantList{qint64(1)}}}},
                          {QStringLiteral("c"), QStringLiteral("d")}};
    EXPECT_EQ(cbor::decodeStrict(cbor::encode(doc)), doc);
}

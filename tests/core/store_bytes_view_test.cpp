// Reading a stored document's entries in place, and changing keys in its bytes:
// both agree with decoding the whole document, and step aside (not plain) for
// every form they do not read themselves.
#include "values/cbor_codec.h"
#include "values/cbor_document_view.h"
#include "values/cbor_patch.h"
#include "values/platform_error.h"

#include "support/damaged_cbor.h"

#include <gtest/gtest.h>

#include <QCborMap>
#include <QCborValue>
#include <QDateTime>

#include <limits>
#include <string>
#include <vector>

using namespace velmo;

namespace {

QString s(const char *text) { return QString::fromUtf8(text); }

QVariantMap richDocument()
{
    return {{s("text"), s("Grüße, 光")},
            {s("empty"), QString()},
            {s("int"), qint64(-42)},
            {s("big"), std::numeric_limits<qint64>::max()},
            {s("small"), std::numeric_limits<qint64>::min()},
            {s("double"), 2.5},
            {s("bool"), true},
            {s("null"), QVariant()},
            {s("when"), QDateTime::fromMSecsSinceEpoch(1709806272345, Qt::UTC)},
            {s("list"), QVariantList{qint64(1), s("two"), QVariantList{}, QVariantMap{{s("k"), false}}}},
            {s("map"), QVariantMap{{s("filename"), s("a.pdf")}, {s("urlDownload"), s("file:///a.pdf")}}}};
}

QByteArray nested(int depth)
{
    // {"v": [[[...]]]}
    return QByteArray::fromHex("a16176") + QByteArray(depth, char(0x81)) + QByteArray::fromHex("01");
}

struct BytesCase {
    const char *name;
    QByteArray bytes;
    bool plain;
};

void PrintTo(const BytesCase &c, std::ostream *os) { *os << c.name; }

const BytesCase kCases[] = {
    {"EncodedDocument", cbor::encode(richDocument()), true},
    {"EmptyMap", QByteArray::fromHex("a0"), true},
    {"RepeatedKeyTheLastCounts", QByteArray::fromHex("a2616b01616b02"), true},
    {"ByteStringValue", QByteArray::fromHex("a1617643616263"), true},
    {"HalfFloatAndUndefined", QByteArray::fromHex("a26161f93800616bf7"), true},
    {"TaggedValueOfAnotherKind", QCborMap{{s("v"), QCborValue(QCborKnownTags::Url, s("https://x"))}}.toCborValue().toCbor(),
     true},
    {"NestedAsDeepAsPlainGoes", nested(cbor::DocumentView::kMaxPlainDepth - 1), true},
    {"NestedDeeperThanPlain", nested(cbor::DocumentView::kMaxPlainDepth + 5), false},
    {"Truncated", cbor::encode(richDocument()).chopped(3), false},
    {"TrailingByte", cbor::encode(richDocument()) + QByteArray(1, '\0'), false},
    {"NotAMap", QByteArray::fromHex("8101"), false},
    {"NoBytes", QByteArray(), false},
    {"IndefiniteMap", QByteArray::fromHex("bf616b01ff"), false},
    {"ChunkedText", QByteArray::fromHex("a161767f62616261 63ff"), false},
    {"KeyThatIsNotText", QByteArray::fromHex("a20102616b03"), false},
    {"InvalidUtf8Value", QByteArray::fromHex("a1617662c328"), false},
    {"SurrogateInUtf8", QByteArray::fromHex("a1617663eda080"), false},
    {"OverlongUtf8Key", QByteArray::fromHex("a262c0af01"), false},
    {"CountBeyondTheBytes", QByteArray::fromHex("a161769bffffffffffffffff"), false},
    {"OneByteSimpleValue", QByteArray::fromHex("a16176f863"), false},
    {"ReservedLength", QByteArray::fromHex("a161761c"), false},
};

// The entries the view reads, as a map (the last of a repeated key counts).
QVariantMap viewed(const QByteArray &bytes, bool *plain)
{
    QVariantMap out;
    cbor::DocumentView view(bytes);
    while (view.next())
        out.insert(QString::fromUtf8(view.key().data(), qsizetype(view.key().size())), view.toVariant());
    *plain = view.isPlain();
    return out;
}

} // namespace

class StoreBytesView : public ::testing::TestWithParam<BytesCase> {};

TEST_P(StoreBytesView, ReadsWhatDecodingReadsOrStepsAside)
{
    const BytesCase &c = GetParam();
    bool plain = false;
    const QVariantMap entries = viewed(c.bytes, &plain);
    ASSERT_EQ(plain, c.plain);
    if (plain) {
        EXPECT_EQ(entries, cbor::decode(c.bytes).value_or(QVariantMap()));
    }
}

TEST_P(StoreBytesView, ChangingKeysInTheBytesEqualsDecodingChangingAndEncoding)
{
    const BytesCase &c = GetParam();
    // A key that is there (or not), one that is new, and a value of each shape.
    const QVariantMap changes[] = {
        {{s("k"), s("changed")}},
        {{s("text"), qint64(7)}, {s("fresh"), QVariantList{s("x"), QVariantMap{{s("y"), QVariant()}}}}},
        {{s("when"), QDateTime::fromMSecsSinceEpoch(0, Qt::UTC)}, {s("v"), 1.25}},
    };
    for (const QVariantMap &change : changes) {
        const std::optional<QByteArray> patched = cbor::patched(c.bytes, change);
        ASSERT_EQ(patched.has_value(), c.plain);
        if (!patched)
            continue;
        QVariantMap expected = cbor::decode(c.bytes).value_or(QVariantMap());
        for (auto it = change.cbegin(); it != change.cend(); ++it)
            expected.insert(it.key(), it.value());
        const std::optional<QVariantMap> read = cbor::decode(*patched);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(*read, expected);
        bool plainAfter = false;
        viewed(*patched, &plainAfter);
        EXPECT_TRUE(plainAfter); // a changed document stays readable in place
    }
}

INSTANTIATE_TEST_SUITE_P(Store, StoreBytesView, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<BytesCase> &info) { return std::string(info.param.name); });

TEST(StoreBytesPatch, KeepsEveryUntouchedEntryByteForByteAndTheOrderOfKeys)
{
    // {"b": 1, "a": "x"}: not in the order encode() would write.
    const QByteArray stored = QByteArray::fromHex("a261620161616178");
    const std::optional<QByteArray> patched = cbor::patched(stored, {{s("b"), qint64(2)}, {s("c"), true}});
    ASSERT_TRUE(patched.has_value());
    EXPECT_EQ(patched->toHex(), QByteArray("a36162026161617861 63f5").replace(' ', ""));
}

TEST(StoreBytesPatch, RefusesAValueThatCannotBeStored)
{
    EXPECT_THROW(cbor::patched(cbor::encode({{s("a"), qint64(1)}}), {{s("a"), QVariant(QByteArray("raw"))}}),
                 PlatformError);
}

TEST(StoreBytesPatch, MapHeadGrowsPastTheOneByteCounts)
{
    // 23 entries fit the head's first byte; the 24th needs a second byte.
    QVariantMap doc;
    for (int i = 0; i < 23; ++i)
        doc.insert(s("k%1").arg(i, 2, 10, QLatin1Char('0')), qint64(i));
    const std::optional<QByteArray> patched = cbor::patched(cbor::encode(doc), {{s("z"), qint64(99)}});
    ASSERT_TRUE(patched.has_value());
    EXPECT_EQ(static_cast<unsigned char>(patched->at(0)), 0xb8);
    doc.insert(s("z"), qint64(99));
    EXPECT_EQ(cbor::decode(*patched), doc);
}

// Strict UTF-8, also where a fault sits next to, inside or just past a run of
// eight ASCII bytes (the checker skips such runs a word at a time).
TEST(StoreBytesView, Utf8CheckAroundRunsOfAscii)
{
    struct Case {
        std::string text;
        bool valid;
    };
    const std::vector<Case> cases{
        {"", true},
        {"abcdefgh", true},
        {"abcdefghijklmnopq", true},
        {"abcdefg\xE2\x82\xAC", true},                 // a three-byte letter across the first word's end
        {"abcdefghijklmnop\xF0\x9F\x98\x80", true},    // a four-byte letter after two words
        {"\xC3\xA9" "abcdefghij", true},              // a two-byte letter, then a word of ASCII
        {"abcdefgh\xC0\x80", false},                   // overlong, after one word
        {"abcdefghi\xED\xA0\x80", false},               // a surrogate inside the second word
        {"abcdefgh\xF0\x9F\x98", false},               // cut off at the end
        {"abcdefg\x80" "abcdefgh", false},             // a lone continuation byte in the first word
        {"abcdefghijklmno\xFF", false},                // a byte that is never UTF-8, last of two words
        {"abcdefgh\xF4\x90\x80\x80", false},           // beyond U+10FFFF
    };
    for (const Case &c : cases)
        EXPECT_EQ(cbor::isValidUtf8(c.text), c.valid) << testing::PrintToString(c.text);
}

namespace {

// Bytes on which the view stops at damage after reading part of them.
struct Damaged {
    const char *name;
    QByteArray bytes;
};

void PrintTo(const Damaged &c, std::ostream *os) { *os << c.name; }

const Damaged kDamaged[] = {
    // {"v": ["a", {_ "b": "c"}]}: the view stopped at the indefinite map, and the
    // accessors then read a value from the entry's start to the last entry's end
    // (a negative length).
    {"StopsInsideTheFirstValue", QByteArray::fromHex("a161768261 61bf61626163ff").replace(' ', "")},
    {"StopsInsideTheSecondValue", QByteArray::fromHex("a2616101616282617bff").replace(' ', "")},
    {"CutShortAfterAnEntry", cbor::encode(richDocument()).chopped(1)},
    {"ByteAfterTheMap", cbor::encode(richDocument()) + QByteArray(1, '\0')},
    {"TextDeclaringMoreThanTheBytesLeft", QByteArray::fromHex("a161767b4000000000000000") + QByteArray(11, 'x')},
};

} // namespace

// After the view stops at damage there is no current entry: every accessor
// answers nothing instead of reading from where the damage was.
class StoreBytesViewDamaged : public ::testing::TestWithParam<Damaged> {};

TEST_P(StoreBytesViewDamaged, AnswersNothingAfterTheDamage)
{
    cbor::DocumentView view(GetParam().bytes);
    while (view.next()) {
    }
    EXPECT_FALSE(view.isPlain());
    EXPECT_TRUE(view.key().empty());
    EXPECT_TRUE(view.encodedValue().isEmpty());
    EXPECT_TRUE(view.encodedEntry().isEmpty());
    EXPECT_FALSE(view.text().has_value());
    EXPECT_FALSE(view.textBytes().has_value());
    EXPECT_FALSE(view.integer().has_value());
    EXPECT_FALSE(view.timestampMs().has_value());
    EXPECT_FALSE(view.isNull());
    EXPECT_FALSE(view.toVariant().isValid());
    EXPECT_FALSE(view.listItems().has_value());
    EXPECT_FALSE(cbor::patched(GetParam().bytes, {{s("k"), true}}).has_value());
}

INSTANTIATE_TEST_SUITE_P(Store, StoreBytesViewDamaged, ::testing::ValuesIn(kDamaged),
                         [](const ::testing::TestParamInfo<Damaged> &info) { return std::string(info.param.name); });

TEST(StoreBytesViewDamaged, TheRfc8949ExamplesCutShortOrDeclaringTooMuchAreNotPlain)
{
    for (const QByteArray &bytes : test::damagedDocuments()) {
        cbor::DocumentView view(bytes);
        while (view.next())
            (void)view.toVariant();
        ASSERT_FALSE(view.isPlain()) << bytes.toHex().toStdString();
        ASSERT_FALSE(view.toVariant().isValid()) << bytes.toHex().toStdString();
        ASSERT_FALSE(cbor::patched(bytes, {{s("v"), true}}).has_value()) << bytes.toHex().toStdString();
    }
}

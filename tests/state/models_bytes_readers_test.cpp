// The typed readers that take a listing's stored bytes give exactly the record
// the map readers give for the decoded document: missing keys, values of another
// type, repeated keys, damaged bytes and CBOR written by others included.
#include "models/asset.h"
#include "models/comment.h"
#include "models/task.h"
#include "values/cbor_codec.h"

#include <gtest/gtest.h>

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QDateTime>

using namespace velmo;

namespace {

QString s(const char *text) { return QString::fromUtf8(text); }

// A task with well-typed values for the cases to alter; requiredDeliverables is present but null,
// which is not the same as a missing key. The two integers, 1 and 2, differ from their defaults, 2
// and 3, so a test can tell a stored value from a fallback.
QVariantMap fullTask()
{
    return {{s("taskTitle"), s("Align the bench")},
            {s("phase"), s("Optical Design")},
            {s("isDeliverableNeededForCompletion"), qint64(1)},
            {s("taskDescription"), s("Measure every lens")},
            {s("taskID"), s("t1")},
            {s("deliverables"), QVariantList{QVariantMap{{s("urlDownload"), s("file:///d.pdf")}, {s("filename"), s("d.pdf")}}}},
            {s("requiredDeliverables"), QVariant()},
            {s("pilot"), s("Mia")},
            {s("copilot"), s("Yuri")},
            {s("startDate"), s("2030/1/1")},
            {s("endDate"), s("2030/2/1")},
            {s("status"), s("inProgress")},
            {s("priorityLevel"), qint64(2)}};
}

// The time ends in 345 milliseconds, so a reader that cut it to whole seconds would give a
// different note.
QVariantMap fullNote()
{
    return {{s("type"), s("file")},
            {s("comment"), s("see the drawings")},
            {s("username"), s("Mia")},
            {s("fileNameAndDownloadUrl"), QVariantMap{{s("a.pdf"), s("file:///a.pdf")}}},
            {s("createdAt"), QDateTime::fromMSecsSinceEpoch(1709806272345, Qt::UTC)}};
}

// Entries that are not maps, keys missing or of other types, a key the file does not have.
QVariantList fileEntriesOfAnyKind()
{
    return {s("x"), QVariantMap{{s("filename"), qint64(3)}}, QVariant(),
            QVariantMap{{s("urlDownload"), s("file:///b.pdf")}, {s("size"), qint64(12)}}};
}

// Takes the map by value, so the caller's record stays as it is. A change replaces the value under
// an existing key or adds a new key before the whole is encoded.
QByteArray with(QVariantMap doc, const QVariantMap &changes)
{
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        doc.insert(it.key(), it.value());
    return cbor::encode(doc);
}

// Encodes with Qt's own writer instead of cbor::encode(), which allows what a QVariantMap cannot
// hold, such as integer keys, and times under a chosen tag.
QByteArray foreign(const QCborMap &map) { return QCborValue(map).toCbor(); }

struct BytesCase {
    const char *name;
    QByteArray bytes;
};

void PrintTo(const BytesCase &c, std::ostream *os) { *os << c.name; }

// No expected record is listed, because each case is judged by comparing two ways of reading it. A
// new case needs only its bytes and a name that is unique and made of letters and digits.
const BytesCase kCases[] = {
    {"FullTask", cbor::encode(fullTask())},
    {"FullNote", cbor::encode(fullNote())},
    {"FullAsset",
     cbor::encode({{s("path"), s("file:///a.png")}, {s("pathName"), s("a.png")}, {s("created"), s("2024-03-07")},
                   {s("assetID"), s("a1")}, {s("assetCategory"), s("Drawings")}, {s("type"), s("image")}})},
    {"AssetOfOtherTypes", cbor::encode({{s("path"), qint64(1)}, {s("created"), QVariantList()}, {s("type"), QVariant()}})},
    {"NoKeys", cbor::encode({})},
    {"TextsForIntegers", with(fullTask(), {{s("priorityLevel"), s(" 1 ")}, {s("isDeliverableNeededForCompletion"), s("x")}})},
    {"IntegersAsDoubles", with(fullTask(), {{s("priorityLevel"), 2.0}, {s("isDeliverableNeededForCompletion"), 1.5}})},
    {"IntegerBeyondTheSignedRange", QByteArray::fromHex("a16d7072696f726974794c6576656c1bffffffffffffffff")},
    {"ValuesOfOtherTypes",
     with(fullTask(), {{s("taskTitle"), qint64(7)}, {s("status"), true}, {s("deliverables"), s("d.pdf")},
                       {s("requiredDeliverables"), s("x")}, {s("pilot"), QVariantList{s("Mia")}}})},
    {"RequiredDeliverablesGiven", with(fullTask(), {{s("requiredDeliverables"), QVariantList{s("r.pdf")}}})},
    {"FileEntriesOfAnyKind",
     with(fullTask(), {{s("deliverables"), fileEntriesOfAnyKind()},
                       {s("requiredDeliverables"), QVariantList{QVariantMap{{s("filename"), s("r.pdf")}}, qint64(2)}}})},
    {"FileEntryKeysThatAreNotTexts",
     foreign(QCborMap{{s("taskTitle"), s("kept")},
                      {s("deliverables"), QCborArray{QCborMap{{1, s("x")}, {s("filename"), s("f.pdf")}}}}})},
    {"NoteOfOtherTypes",
     with(fullNote(), {{s("type"), qint64(1)}, {s("fileNameAndDownloadUrl"), QVariantList()}, {s("createdAt"), s("today")}})},
    // {"taskTitle": "A", "taskTitle": 3, "comment": "x", "comment": "y"}: the last counts.
    {"RepeatedKeys", QByteArray::fromHex("a4697461736b5469746c6561416974617" "36b5469746c6503" "67636f6d6d656e746178" "67636f6d6d656e746179")},
    {"Truncated", cbor::encode(fullTask()).chopped(2)},
    {"TrailingBytes", cbor::encode(fullNote()) + QByteArray::fromHex("00")},
    {"NotAMap", QByteArray::fromHex("83010203")},
    {"NoBytes", QByteArray()},
    // {_ "status": "todo"}
    {"IndefiniteLengthMap", QByteArray::fromHex("bf6673746174757364746f646fff")},
    {"KeysThatAreNotTexts", foreign(QCborMap{{1, s("x")}, {s("taskTitle"), s("kept")}, {s("username"), s("Mia")}})},
    {"EpochSecondsTimestamp", foreign(QCborMap{{s("createdAt"), QCborValue(QCborKnownTags::UnixTime_t, 1709806272)}})},
    {"TimestampWithAnOffset",
     foreign(QCborMap{{s("createdAt"), QCborValue(QCborKnownTags::DateTimeString, s("2024-03-07T11:11:12.345+01:00"))}})},
    {"InvalidUtf8InATitle", QByteArray::fromHex("a169746173" "6b5469746c6562c328")},
};

class ModelsBytesReaders : public ::testing::TestWithParam<BytesCase> {};

} // namespace

TEST_P(ModelsBytesReaders, GiveWhatTheMapReadersGive)
{
    const QByteArray &bytes = GetParam().bytes;
    // Bytes that cannot be decoded count as an empty map, so the typed readers must then return
    // the record the map readers give when no key is present, not one filled up to the damage.
    const QVariantMap decoded = cbor::decode(bytes).value_or(QVariantMap());
    // One cache serves all three readers in turn, so texts kept from one read must not change the
    // result of the next.
    cbor::TextCache texts;
    // Each input goes through all three readers, whatever record it was made for: a note read as a
    // task must also come out the same both ways, with missing and extra keys handled alike.
    EXPECT_EQ(Task::fromCbor(bytes, texts), Task::fromMap(decoded));
    EXPECT_EQ(Comment::fromCbor(bytes, texts), Comment::fromMap(decoded));
    EXPECT_EQ(Asset::fromCbor(bytes, texts), Asset::fromMap(decoded));
}

// The prefix makes this suite Models/ModelsBytesReaders, so the plain TEST below, which uses the
// bare name, belongs to a separate suite and takes no parameter.
INSTANTIATE_TEST_SUITE_P(Models, ModelsBytesReaders, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<BytesCase> &info) { return std::string(info.param.name); });

// The equality above is only worth as much as the map readers' own rules: a few
// of the records spelled out.
TEST(ModelsBytesReaders, TolerantValuesSpelledOut)
{
    cbor::TextCache texts;
    // Two bytes are cut from the end, yet the entries before the cut are not kept: the result
    // equals a default Task. The 3 and 2 checked next are those defaults, not the stored 2 and 1.
    const Task damaged = Task::fromCbor(cbor::encode(fullTask()).chopped(2), texts);
    EXPECT_EQ(damaged, Task());
    EXPECT_EQ(damaged.priorityLevel, 3);
    EXPECT_EQ(damaged.isDeliverableNeededForCompletion, 2);

    // Blanks around a number given as text are ignored, so " 1 " becomes 1. "x" is no number, and
    // that field falls back to its default 2. The neighbouring fields keep their stored values.
    const Task texted = Task::fromCbor(
        with(fullTask(), {{s("priorityLevel"), s(" 1 ")}, {s("isDeliverableNeededForCompletion"), s("x")}}), texts);
    EXPECT_EQ(texted.priorityLevel, 1);
    EXPECT_EQ(texted.isDeliverableNeededForCompletion, 2);
    EXPECT_EQ(texted.status, TaskStatus::InProgress);
    EXPECT_EQ(texted.deliverables.size(), 1);
    // The stored null comes out as no value rather than as an empty list.
    EXPECT_FALSE(texted.requiredDeliverables.has_value());

    // Of the four entries, the text and the null are dropped because they are not maps. The map
    // with the number 3 as filename stays as an empty TaskFile; the last one keeps its
    // urlDownload, has no filename and loses the unknown size.
    const Task files = Task::fromCbor(with(fullTask(), {{s("deliverables"), fileEntriesOfAnyKind()}}), texts);
    EXPECT_EQ(files.deliverables, (QList<TaskFile>{TaskFile{}, TaskFile{s("file:///b.pdf"), QString()}}));

    // A number as type and a text that is no time leave those two fields unset, where the task's
    // integers above fall back to defaults. The username next to them is still read.
    const Comment note = Comment::fromCbor(
        with(fullNote(), {{s("type"), qint64(1)}, {s("createdAt"), s("today")}}), texts);
    EXPECT_FALSE(note.type.has_value());
    EXPECT_FALSE(note.createdAt.has_value());
    EXPECT_EQ(note.username, s("Mia"));
}

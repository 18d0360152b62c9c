/*
 * Checks the two steps that turn a server's event stream into document changes. EventStreamParser
 * is fed bytes in pieces and gives back events and comments; readWireChange() takes a sequence
 * number and an event's data and gives a change, or nothing when the data cannot be used. The
 * tests take the steps separately: the stream tests use fixed bytes, while the change tests build
 * their JSON with changeData().
 */
#include "net/change_event_wire.h"
#include "net/event_stream_parser.h"
#include "values/cbor_codec.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace velmo {
namespace {

// Uses the three line endings an event stream may have: "\n", "\r\n" and a lone "\r". Lines that
// begin with a colon are comments, and the last event has neither id nor type.
const QByteArray kStream = QByteArrayLiteral(": ready 41\n\n"
                                             "id: 42\r\nevent: change\r\ndata: {\"a\":1}\r\n\r\n"
                                             ": keep-alive\n\n"
                                             "id: 43\revent: reset\rdata: {}\r\r"
                                             "data: first\ndata: second\n\n");

// The third event gets the default type "message", its two data lines are joined by a line break,
// and its id is empty although 43 came just before.
const QList<StreamEvent> kEvents = {
    {QStringLiteral("change"), QStringLiteral("42"), QStringLiteral("{\"a\":1}")},
    {QStringLiteral("reset"), QStringLiteral("43"), QStringLiteral("{}")},
    {QStringLiteral("message"), QString(), QStringLiteral("first\nsecond")},
};

// However the network cuts the stream (inside a line, between "\r" and "\n"),
// the same events and comments come out.
class StreamCutTest : public ::testing::TestWithParam<int> {};

TEST_P(StreamCutTest, SameEventsWhereverTheStreamIsCut)
{
    const int piece = GetParam();
    EventStreamParser parser;
    QList<StreamEvent> events;
    QStringList comments;
    // A piece of 1 separates each "\r" from its "\n", while 1000 exceeds the stream and feeds it
    // whole. mid() shortens the last piece by itself.
    for (qsizetype at = 0; at < kStream.size(); at += piece) {
        events += parser.feed(kStream.mid(at, piece));
        // Collected after each feed and added up, so a comment handed out twice or lost at a cut
        // would show in the final list.
        comments += parser.takeComments();
    }
    EXPECT_EQ(events, kEvents);
    EXPECT_EQ(comments, (QStringList{QStringLiteral("ready 41"), QStringLiteral("keep-alive")}));
}

INSTANTIATE_TEST_SUITE_P(Pieces, StreamCutTest, ::testing::Values(1, 2, 3, 7, 1000));

TEST(EventStreamParser, AnEventIsHandedOutOnlyOnceItsBlankLineArrives)
{
    EventStreamParser parser;
    // The last line is complete, but the blank line that ends an event has not come, so nothing
    // may be handed out yet.
    EXPECT_TRUE(parser.feed("id: 5\nevent: change\ndata: {}\n").isEmpty());
    const QList<StreamEvent> events = parser.feed("\n");
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.at(0).id, QStringLiteral("5"));
}

QString changeData(const QString &path, const QString &kind, const QVariantMap &document, const QString &origin = {})
{
    // The values are put in without JSON escaping, so callers must pass text without quotes or
    // backslashes.
    QString data = QStringLiteral("{\"path\":\"%1\",\"kind\":\"%2\",\"origin\":\"%3\"").arg(path, kind, origin);
    // An empty map leaves the field out altogether, which the removed change and the
    // "WrittenWithoutDocument" case rely on. Base64 text needs no escaping.
    if (!document.isEmpty())
        data += QStringLiteral(",\"document\":\"%1\"").arg(QString::fromLatin1(cbor::encode(document).toBase64()));
    return data + QLatin1Char('}');
}

// Eight segments make four pairs of collection and id, so the path names a document, with "t1" as
// its id.
const QString kTaskPath = QStringLiteral("users/u1/departments/d1/projects/p1/tasks/t1");

TEST(ChangeWire, WrittenChangeKeepsEveryValueType)
{
    // The odd 123 ms would be lost if the time were carried in whole seconds.
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
    const QVariantMap document{{QStringLiteral("title"), QStringLiteral("Gears")},
                               {QStringLiteral("priority"), qint64(2)},
                               {QStringLiteral("due"), when},
                               {QStringLiteral("tags"), QVariantList{QStringLiteral("a"), 1.5}}};
    const auto change = readWireChange(7, changeData(kTaskPath, QStringLiteral("written"), document, QStringLiteral("c9")));
    ASSERT_TRUE(change);
    EXPECT_EQ(change->origin, QStringLiteral("c9"));
    EXPECT_EQ(change->event.seq, 7);
    EXPECT_EQ(change->event.kind, ChangeEvent::Kind::Written);
    EXPECT_EQ(change->event.path.toString(), kTaskPath);
    EXPECT_EQ(change->event.document.id, QStringLiteral("t1"));
    EXPECT_TRUE(change->event.document.exists);
    EXPECT_EQ(change->event.document.data, document);
    EXPECT_EQ(change->event.document.data.value(QStringLiteral("due")).toDateTime(), when);
}

TEST(ChangeWire, RemovedChangeHasNoDocument)
{
    const auto change = readWireChange(8, changeData(kTaskPath, QStringLiteral("removed"), {}));
    ASSERT_TRUE(change);
    EXPECT_EQ(change->event.kind, ChangeEvent::Kind::Removed);
    EXPECT_FALSE(change->event.document.exists);
    // No document was sent, so the id can come only from the end of the path.
    EXPECT_EQ(change->event.document.id, QStringLiteral("t1"));
}

struct UnreadableCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must differ from case to case.
    const char *name;
    qint64 seq;
    QString data;
};

class UnreadableChangeTest : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P(UnreadableChangeTest, IsRefused)
{
    EXPECT_FALSE(readWireChange(GetParam().seq, GetParam().data));
}

const QVariantMap kDoc{{QStringLiteral("title"), QStringLiteral("x")}};

// Apart from "NotJson", each case spoils one thing in an otherwise readable change. "NoSequence"
// has valid data but the number 0, and "CollectionPath" has three segments, so it ends at a
// collection and names no document.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnreadableChangeTest,
    ::testing::Values(
        UnreadableCase{"NotJson", 1, QStringLiteral("{path")},
        UnreadableCase{"NoSequence", 0, changeData(kTaskPath, QStringLiteral("written"), kDoc)},
        UnreadableCase{"OutsideUsers", 1, changeData(QStringLiteral("admin/x"), QStringLiteral("written"), kDoc)},
        UnreadableCase{"CollectionPath", 1,
                       changeData(QStringLiteral("users/u1/departments"), QStringLiteral("written"), kDoc)},
        UnreadableCase{"EmptySegment", 1, changeData(QStringLiteral("users//departments/d"), QStringLiteral("written"), kDoc)},
        UnreadableCase{"UnknownKind", 1, changeData(kTaskPath, QStringLiteral("moved"), kDoc)},
        UnreadableCase{"WrittenWithoutDocument", 1, changeData(kTaskPath, QStringLiteral("written"), {})},
        UnreadableCase{"DocumentNotBase64", 1,
                       QStringLiteral("{\"path\":\"%1\",\"kind\":\"written\",\"document\":\"!!\"}").arg(kTaskPath)}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace velmo

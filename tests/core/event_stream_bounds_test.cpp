// What the desktop's event-stream reader holds is bounded, whatever a server
// sends: an event larger than any change is handed out without its data (and
// passed over as a change that cannot be read), an overlong comment is dropped,
// and what follows reads as usual, wherever the stream was cut.
#include "net/change_event_wire.h"
#include "net/event_stream_parser.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {

const QByteArray kOverlong(EventStreamParser::kMaxEventBytes + 1, 'x');
const QByteArray kNextEvent = "id: 8\nevent: change\ndata: {\"after\":true}\n\n";
const StreamEvent kNext{QStringLiteral("change"), QStringLiteral("8"), QStringLiteral("{\"after\":true}")};

struct Overlong {
    const char *name;
    QByteArray stream;
    QList<StreamEvent> events;
    QStringList comments;
};

void PrintTo(const Overlong &c, std::ostream *os) { *os << c.name; }

const Overlong kOverlongCases[] = {
    {"DataLine", "id: 7\nevent: change\ndata: " + kOverlong + "\n\n" + kNextEvent,
     {{QStringLiteral("change"), QStringLiteral("7"), QString()}, kNext}, {}},
    {"ManyDataLinesTogether",
     "id: 7\nevent: change\n" + QByteArray("data: ") + kOverlong.left(kOverlong.size() / 2) + "\ndata: "
         + kOverlong.left(kOverlong.size() / 2) + "\n\n" + kNextEvent,
     {{QStringLiteral("change"), QStringLiteral("7"), QString()}, kNext}, {}},
    {"LineWithoutAnEnd", "id: 7\nevent: change\ndata: " + kOverlong + kOverlong, {}, {}},
    {"EventName", "id: 7\nevent: " + kOverlong + "\ndata: {}\n\n" + kNextEvent,
     {{QStringLiteral("message"), QStringLiteral("7"), QString()}, kNext}, {}},
    {"Comment", ": " + kOverlong + "\n: ready 41\n\n" + kNextEvent, {kNext}, {QStringLiteral("ready 41")}},
};

class EventStreamBounds : public ::testing::TestWithParam<std::tuple<Overlong, int>> {};

TEST_P(EventStreamBounds, OverlongPartsAreLeftOutAndTheRestReads)
{
    const auto &[c, piece] = GetParam();
    EventStreamParser parser;
    QList<StreamEvent> events;
    QStringList comments;
    for (qsizetype at = 0; at < c.stream.size(); at += piece) {
        events += parser.feed(c.stream.mid(at, piece));
        comments += parser.takeComments();
    }
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(comments, c.comments);
    for (const StreamEvent &event : events) {
        if (event.data.isEmpty()) {
            EXPECT_FALSE(readWireChange(event.id.toLongLong(), event.data).has_value());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Stream, EventStreamBounds,
                         ::testing::Combine(::testing::ValuesIn(kOverlongCases), ::testing::Values(4093, 1 << 20, 1 << 24)),
                         [](const ::testing::TestParamInfo<std::tuple<Overlong, int>> &info) {
                             return std::string(std::get<0>(info.param).name) + "_in_pieces_of_"
                                 + std::to_string(std::get<1>(info.param));
                         });

TEST(EventStreamBounds, AnEventJustWithinTheBoundKeepsItsData)
{
    const QByteArray head = "id: 7\nevent: change\n";
    const QByteArray data(EventStreamParser::kMaxEventBytes - head.size() - qsizetype(sizeof("data: ")), 'x');
    EventStreamParser parser;
    const QList<StreamEvent> events = parser.feed(head + "data: " + data + "\n\n");
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.at(0).data.size(), data.size());
}

} // namespace
} // namespace velmo

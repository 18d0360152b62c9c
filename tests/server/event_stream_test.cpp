// One stream's queue as the connection's writer sees it: what takeNow hands
// out, in which order, when the writer is woken, and when the stream closes.

#include "event_stream.h"

#include <gtest/gtest.h>

#include <functional>

using namespace velmo::server;

namespace {

constexpr std::size_t kBound = 4096;

std::shared_ptr<const std::string> textOf(std::size_t bytes)
{
    return std::make_shared<const std::string>(bytes, 'x');
}

// The opening item has sequence number 0, so it shows up as a 0 in a case's taken list.
EventStream::Item line()
{
    return {0, textOf(10)};
}

// act runs before the test drains the stream, so whatever act takes itself is absent from taken.
struct StreamCase {
    const char *name;
    std::function<void(EventStream &)> act;
    std::vector<qint64> taken; // what the writer gets, in order (0: a comment line)
    bool closed;
};

// GoogleTest finds this by argument-dependent lookup and then prints a case by its name instead of
// dumping its bytes.
void PrintTo(const StreamCase &c, std::ostream *os)
{
    *os << c.name;
}

class StreamQueue : public ::testing::TestWithParam<StreamCase> {};

TEST_P(StreamQueue, HandsOutWhatIsDueInOrder)
{
    EventStream stream(QStringLiteral("u"), QStringLiteral("t"), {}, {kBound, kBound / 2});
    int pagesWanted = 0;
    stream.setReplayRequest([&] { ++pagesWanted; });
    int wakes = 0;
    // Set before act runs, so that a wake caused by start, push or close is counted.
    stream.setWaker([&] { ++wakes; });
    GetParam().act(stream);

    std::vector<qint64> taken;
    EventStream::Batch batch;
    // A closed batch can still carry items, so they are collected before the loop looks at closed.
    // The last batch, empty or closed, stays in batch for the check below.
    do {
        batch = stream.takeNow();
        for (const EventStream::Item &item : batch.items)
            taken.push_back(item.seq);
    } while (!batch.items.empty() && !batch.closed);
    EXPECT_EQ(taken, GetParam().taken);
    EXPECT_EQ(batch.closed, GetParam().closed);
    if (!taken.empty() || batch.closed) {
        EXPECT_GT(wakes, 0) << "the writer was never told";
    }
}

INSTANTIATE_TEST_SUITE_P(
    EventStream, StreamQueue,
    ::testing::Values(
        StreamCase{"NothingBeforeStart", [](EventStream &s) { s.push(3, textOf(10)); }, {}, false},
        StreamCase{"EventsPushedBeforeStartFollowTheFirstLine",
                   [](EventStream &s) {
                       s.push(4, textOf(10));
                       s.push(6, textOf(10));
                       // Resume point and replay end are both 5, so nothing is left to replay: 4
                       // is covered already and dropped, 6 lies beyond and goes out.
                       s.start(line(), 5, 5);
                   },
                   {0, 6}, false},
        StreamCase{"LiveEventsWaitForTheReplayAndThoseItCoversAreDropped",
                   [](EventStream &s) {
                       s.start(line(), 2, 8);
                       s.push(7, textOf(10));
                       s.push(9, textOf(10));
                       // Taken here, so the leading 0 is missing from the expected list. The batch
                       // holds one item because 7 and 9 wait for the replay.
                       ASSERT_EQ(s.takeNow().items.size(), 1u); // the first line only
                       const std::optional<EventStream::Replay> replay = s.replayWanted();
                       ASSERT_TRUE(replay);
                       EXPECT_EQ(replay->after, 2);
                       EXPECT_EQ(replay->through, 8);
                       // The second argument says how far the log has been read, not which event
                       // came last: 5 leaves the replay open, and 8 finishes it although the last
                       // event brought is 7. The live 7 then gives way to the replayed one, and 9
                       // follows.
                       s.addReplayed({{3, textOf(10)}, {5, textOf(10)}}, 5);
                       s.addReplayed({{7, textOf(10)}}, 8);
                       EXPECT_FALSE(s.replayWanted());
                   },
                   {3, 5, 7, 9}, false},
        StreamCase{"ALostReplayBecomesAResetBeforeTheLiveEvents",
                   [](EventStream &s) {
                       s.start(line(), 2, 8);
                       s.push(9, textOf(10));
                       // The second 0 in the expected list is the reset, which takes the place of
                       // changes 3 to 8.
                       s.replayLost();
                   },
                   {0, 0, 9}, false},
        StreamCase{"AReaderTooFarBehindIsClosedAndItsQueueDropped",
                   [](EventStream &s) {
                       // Nothing is taken between the pushes, so five texts of 1024 bytes make
                       // 5120 waiting against a bound of 4096. Even the first line is dropped.
                       s.start(line(), 0, 0);
                       for (qint64 seq = 1; seq <= 5; ++seq)
                           s.push(seq, textOf(kBound / 4));
                   },
                   {}, true},
        StreamCase{"OneEventLargerThanTheBoundStillGoesOut",
                   [](EventStream &s) {
                       s.start(line(), 0, 0);
                       // Emptying the queue first matters: the event of 8192 bytes then meets no
                       // backlog, and it is accepted although it alone exceeds 4096.
                       ASSERT_EQ(s.takeNow().items.size(), 1u);
                       s.push(1, textOf(kBound * 2));
                   },
                   {1}, false},
        StreamCase{"ClosingLeavesWhatIsPendingToTake",
                   [](EventStream &s) {
                       s.start(line(), 0, 0);
                       s.push(1, textOf(10));
                       // Event 1 was queued before the close and still goes out; event 2 comes
                       // after it and is ignored.
                       s.close();
                       s.push(2, textOf(10));
                   },
                   {0, 1}, true}),
    [](const auto &info) { return std::string(info.param.name); });

// The replay is read a page at a time: the next page is asked for only once
// the writer has taken most of what the last one brought.
TEST(EventStreamReplay, AsksForTheNextPageOnlyAsTheStreamDrains)
{
    EventStream stream(QStringLiteral("u"), QStringLiteral("t"), {}, {kBound * 4, kBound});
    int pagesWanted = 0;
    stream.setReplayRequest([&] { ++pagesWanted; });
    stream.start(line(), 0, 100);
    EXPECT_EQ(pagesWanted, 1);
    // The page leaves 8192 bytes waiting, more than the second limit of 4096, so no further page
    // is requested although the log has been read only to 2 of 100.
    stream.addReplayed({{1, textOf(kBound)}, {2, textOf(kBound)}}, 2);
    EXPECT_EQ(pagesWanted, 1) << "asked again before the writer took the page";
    // The first line and both events leave together. That empties the queue, and takeNow itself
    // makes the second request.
    EXPECT_EQ(stream.takeNow().items.size(), 3u);
    EXPECT_EQ(pagesWanted, 2);
    // A page without events still moves the replay on: reading up to 100 completes it, so no third
    // request follows.
    stream.addReplayed({}, 100);
    EXPECT_FALSE(stream.replayWanted());
    EXPECT_EQ(pagesWanted, 2);
}

} // namespace

// Zooming with Alt + wheel and pinch, and the width of a bar's handles.

#include "gantt_fixture.h"
#include "timeline/bar_geometry.h"

#include <gtest/gtest.h>

using namespace velmo;
using velmo::test::makeIssue;

namespace {

// One wheel step from a given range. A positive step widens the range by one, which zooms out, and
// a negative one narrows it.
struct WheelCase {
    const char *name;
    int from;
    bool alt;
    int step;
    int to;
};

class ZoomWheel : public ::testing::TestWithParam<WheelCase> {};

TEST_P(ZoomWheel, StepsTheRange)
{
    auto &c = test::freshGantt(GetParam().from);
    IssueList issues{makeIssue("a", QDate(2024, 3, 1), QDate(2024, 3, 9))};
    test::chartOf(c, issues);
    // The wheel zooms only while Alt is held; the case without Alt expects the range to stay at
    // 22.
    c.setModifierKeys(GetParam().alt, false, false);
    c.onZoomWheel(GetParam().step);
    EXPECT_EQ(c.viewRange, GetParam().to);
}

// The range never goes below 1, so a step up at 1 has no effect, while a step down from there
// still works.
INSTANTIATE_TEST_SUITE_P(Table, ZoomWheel,
                         ::testing::Values(WheelCase{"UpAtOneDoesNothing", 1, true, -1, 1},
                                           WheelCase{"DownAtOneMakesTwo", 1, true, 1, 2},
                                           WheelCase{"UpAtTwoMakesOne", 2, true, -1, 1},
                                           WheelCase{"WithoutAltNothing", 22, false, 1, 22},
                                           WheelCase{"DownAtDefault", 22, true, 1, 23},
                                           WheelCase{"UpAtDefault", 22, true, -1, 21},
                                           WheelCase{"NoStepNothing", 22, true, 0, 22}),
                         [](const auto &info) { return std::string(info.param.name); });

// The factor is the scale of the whole gesture: above 1 the fingers move apart and the range
// shrinks, below 1 it grows.
struct PinchCase {
    const char *name;
    int from;
    double factor;
    int to;
};

class ZoomPinch : public ::testing::TestWithParam<PinchCase> {};

TEST_P(ZoomPinch, DividesTheRangeAtTheStart)
{
    auto &c = test::freshGantt(GetParam().from);
    IssueList issues{makeIssue("a", QDate(2024, 3, 1), QDate(2024, 3, 9))};
    test::chartOf(c, issues);
    // The update divides the range held when the gesture starts, so the start has to be reported
    // first.
    c.onZoomGestureStart();
    c.onZoomGestureUpdate(GetParam().factor);
    EXPECT_EQ(c.viewRange, GetParam().to);
}

INSTANTIATE_TEST_SUITE_P(Table, ZoomPinch,
                         ::testing::Values(PinchCase{"ApartAtOneDoesNothing", 1, 2.0, 1},
                                           PinchCase{"TogetherAtOne", 1, 0.5, 2},
                                           PinchCase{"ApartHalves", 22, 2.0, 11},
                                           PinchCase{"TogetherDoubles", 22, 0.5, 44},
                                           PinchCase{"Truncates", 22, 3.0, 7},
                                           PinchCase{"HeldAtOne", 22, 100.0, 1}),
                         [](const auto &info) { return std::string(info.param.name); });

// Compares the scroll offset with the chart's width before and after each zoom. A wheel step keeps
// the ratio apart from half a day's width, while a pinch keeps it exactly.
TEST(Zoom, KeepsTheRelativeScrollPosition)
{
    auto &c = test::freshGantt(22);
    IssueList issues{makeIssue("a", QDate(2024, 3, 1), QDate(2024, 3, 9))};
    test::chartOf(c, issues);
    c.chartScrollController->setViewportExtent(1000);
    const double oldWidth = c.chartWidth();
    c.chartScrollController->jumpTo(oldWidth * 0.4);
    c.setModifierKeys(true, false, false);

    c.onZoomWheel(1); // out: half a new day to the left
    EXPECT_NEAR(c.chartScrollController->offset(), c.chartWidth() * 0.4 - c.dayWidth() / 2, 1e-6);

    // The ratio is measured again before each zoom, because the half-day shift of the step before
    // has moved it away from 0.4.
    const double p = c.chartScrollController->offset() / c.chartWidth();
    c.onZoomWheel(-1); // in: half a new day to the right
    EXPECT_NEAR(c.chartScrollController->offset(), c.chartWidth() * p + c.dayWidth() / 2, 1e-6);

    const double q = c.chartScrollController->offset() / c.chartWidth();
    c.onZoomGestureStart();
    c.onZoomGestureUpdate(2.0);
    EXPECT_EQ(c.viewRange, 11);
    // No half-day term here, unlike after the wheel steps.
    EXPECT_NEAR(c.chartScrollController->offset(), c.chartWidth() * q, 1e-6);
}

// The expected handle width in pixels for a bar of so many days at a given zoom.
struct HandleCase {
    const char *name;
    int viewRange;
    int days;
    double handle;
};

class HandleWidth : public ::testing::TestWithParam<HandleCase> {};

// A handle is 15 px wide, or half the bar less one pixel where that is smaller. At a range of 60 a
// day takes 20 px: one day gives 20 / 2 - 1 = 9, while two days would give 19 and are held at 15.
TEST_P(HandleWidth, IsFifteenOrHalfTheBarLessOne)
{
    auto &c = test::freshGantt(GetParam().viewRange);
    const QDate start(2024, 3, 4);
    // Both the first and the last day count, so a bar of n days ends n - 1 days after its start.
    IssueList issues{makeIssue("a", start, start.addDays(GetParam().days - 1))};
    test::chartOf(c, issues);
    const BarShape shape = layoutBar(*issues[0], 0, c.scale(), DragFlags::of(c));
    ASSERT_TRUE(shape.visible);
    EXPECT_EQ(issues[0]->remainingWidth, GetParam().days);
    EXPECT_NEAR(shape.handleWidth, GetParam().handle, 1e-9);
    EXPECT_NEAR(shape.rect.width(), GetParam().days * c.dayWidth(), 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Table, HandleWidth,
                         ::testing::Values(HandleCase{"OneDayAtDefault", 22, 1, 15},
                                           HandleCase{"OneDayAtSixty", 60, 1, 9},
                                           HandleCase{"TwoDaysAtSixty", 60, 2, 15},
                                           HandleCase{"OneDayAtFourHundred", 400, 1, 0.5},
                                           HandleCase{"ThreeDaysAtSixHundred", 600, 3, 2}),
                         [](const auto &info) { return std::string(info.param.name); });

// The handles follow the width the bar has during a drag, not the one its dates give, and return
// to their usual size when the drag is cancelled.
TEST(HandleWidth, FollowsTheDraggedHandle)
{
    auto &c = test::freshGantt(60); // 20 px a day
    const QDate start(2024, 3, 4);
    IssueList issues{makeIssue("a", start, start.addDays(1))}; // 40 px
    test::chartOf(c, issues);
    // A drag acts on the selected bars, so the bar is selected before the pan starts.
    c.issueSelect(issues[0], c.issues);
    c.onIssueStartPan(PanType::start);
    // With the pan starting at 0, the position passed to the update is also the distance dragged.
    c.panStartX = 0;
    // Dragging the start 16 px to the right leaves 40 - 16 = 24 px, and 24 / 2 - 1 = 11.
    c.onIssueStartUpdate(16); // 24 px left: handles of 11 px
    BarShape shape = layoutBar(*issues[0], 0, c.scale(), DragFlags::of(c));
    EXPECT_NEAR(shape.rect.width(), 24, 1e-9);
    EXPECT_NEAR(shape.handleWidth, 11, 1e-9);
    // Cancelling drops the drag offset without changing the dates. The bar is 40 px wide again,
    // where half less one would be 19, so the limit of 15 applies.
    c.onIssuePanCancel();
    shape = layoutBar(*issues[0], 0, c.scale(), DragFlags::of(c));
    EXPECT_NEAR(shape.rect.width(), 40, 1e-9);
    EXPECT_NEAR(shape.handleWidth, 15, 1e-9);
}

} // namespace

// Selecting bars: plain clicks, Shift, Shift+Control ranges, clicks on selected
// bars; and a new opening of the screen dropping what an earlier one left.

#include "gantt_fixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace velmo;
using velmo::test::makeIssue;

namespace {

// A click on the bar at a chart position with the modifiers held during it: {4, true} is a Shift
// click on bar 4, {4, false, true} a Control click.
struct Click {
    int index;
    bool shift = false;
    bool control = false;
};

struct SelectCase {
    const char *name;
    std::vector<Click> clicks;
    std::vector<int> selected; // positions in the chart, in the order they were selected
};

// Charts six bars of three days each, every one starting a day after the one before. Their order
// by start is therefore their order of creation, and a position in a case is also the bar's id.
class Selection : public ::testing::TestWithParam<SelectCase> {
protected:
    void SetUp() override
    {
        auto &c = test::freshGantt();
        IssueList issues;
        for (int i = 0; i < 6; ++i) {
            const QDate start = QDate(2024, 3, 1).addDays(i);
            issues.append(makeIssue(std::to_string(i).c_str(), start, start.addDays(2)));
        }
        test::chartOf(c, issues);
    }
};

TEST_P(Selection, FollowsTheClicks)
{
    auto &c = test::gantt();
    // A copy of the chart's order, used both to resolve the clicks and to turn the selected issues
    // back into positions.
    const IssueList all = c.issues;
    for (const Click &click : GetParam().clicks) {
        // The controller keeps its modifiers between clicks, so they are set anew for each one;
        // otherwise the Shift of one click would carry over into a later plain click.
        c.setModifierKeys(false, click.shift, click.control);
        c.issueSelect(all.at(click.index), all);
    }
    std::vector<int> got;
    for (const IssueRef &issue : c.selectedIssues)
        got.push_back(static_cast<int>(all.indexOf(issue)));
    // The vectors are compared in order, because a later range starts from the bar selected last.
    EXPECT_EQ(got, GetParam().selected);
    // The flags agree with the list.
    for (int i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i]->selected, c.selectedIssues.contains(all[i])) << "bar " << i;
}

// A range runs from the bar selected last to the clicked one and appends in that direction. In
// RangeFromTheLastOfSeveral, 0 and then 5 are selected, so the range to 3 adds 4 and 3 and gives
// {0, 5, 4, 3}. With nothing selected the range starts at bar 0. Control without Shift acts as a
// plain click, and a plain or Shift click on a selected bar clears the whole selection.
INSTANTIATE_TEST_SUITE_P(
    Table, Selection,
    ::testing::Values(
        SelectCase{"PlainClickSelectsOne", {{2}}, {2}},
        SelectCase{"PlainClickReplaces", {{2}, {4}}, {4}},
        SelectCase{"ControlAloneActsPlain", {{2}, {4, false, true}}, {4}},
        SelectCase{"ShiftAdds", {{2}, {4, true}}, {2, 4}},
        SelectCase{"ShiftOnSelectedClearsAll", {{2}, {4, true}, {2, true}}, {}},
        SelectCase{"ClickOnSelectedClears", {{2}, {2}}, {}},
        SelectCase{"ClickOnOneOfSeveralSelectedClearsAll", {{2}, {4, true}, {4}}, {}},
        SelectCase{"RangeFromNothingStartsAtTheFirst", {{4, true, true}}, {0, 1, 2, 3, 4}},
        SelectCase{"RangeInsideARangeAddsNothing", {{4, true, true}, {1, true, true}}, {0, 1, 2, 3, 4}},
        SelectCase{"RangeUpwardsFromTheLastSelected", {{4}, {1, true, true}}, {4, 3, 2, 1}},
        SelectCase{"RangeDownwardsFromTheLastSelected", {{1}, {3, true, true}}, {1, 2, 3}},
        SelectCase{"RangeFromTheLastOfSeveral", {{0}, {5, true}, {3, true, true}}, {0, 5, 4, 3}}),
    [](const auto &info) { return std::string(info.param.name); });

// Leaves a selection, a running drag and all three modifiers on one controller, then calls
// initialize() on that same controller and expects none of it to remain.
TEST(SelectionReopen, ANewOpeningDropsSelectionDragAndKeys)
{
    auto &c = test::freshGantt();
    IssueList issues{makeIssue("a", QDate(2024, 3, 1), QDate(2024, 3, 4)),
                     makeIssue("b", QDate(2024, 3, 2), QDate(2024, 3, 5))};
    test::chartOf(c, issues);
    const IssueList earlier = c.issues;
    c.issueSelect(earlier[0], earlier);
    // With Shift and Control held, the next click is a range from the first bar to the second,
    // which selects both.
    c.setModifierKeys(true, true, true);
    c.issueSelect(earlier[1], earlier);
    c.onIssueStartPan(PanType::middle);
    c.panStartX = 100;
    c.onIssueDateUpdate(130);
    // These confirm that there is something to drop. Without them the checks after initialize()
    // could pass on a controller that had never left its resting state.
    ASSERT_EQ(c.selectedIssues.size(), 2);
    ASSERT_TRUE(c.isPanMiddleActive);
    ASSERT_NE(earlier[0]->dragOffset, 0);

    c.initialize();

    EXPECT_TRUE(c.selectedIssues.isEmpty());
    EXPECT_FALSE(earlier[0]->selected);
    EXPECT_FALSE(earlier[1]->selected);
    EXPECT_EQ(earlier[0]->dragOffset, 0);
    EXPECT_FALSE(c.isPanStartActive || c.isPanMiddleActive || c.isPanEndActive);
    EXPECT_FALSE(c.altPressed || c.shiftPressed || c.controlPressed);
    // A drag on the new screen moves nothing that the earlier one had selected.
    c.onIssueStartPan(PanType::middle);
    // With an empty selection a drag does not start, so the update that follows must leave the
    // earlier bars where they are.
    EXPECT_FALSE(c.isPanMiddleActive);
    c.onIssueDateUpdate(300);
    EXPECT_EQ(earlier[0]->dragOffset, 0);
}

// Uses 40 and 300, which differ from the 22 and 520 that freshGantt sets by default, so a reset to
// those values would show.
TEST(SelectionReopen, StartingAfreshKeepsZoomAndListWidth)
{
    auto &c = test::freshGantt(40);
    c.setIssuesListWidth(300);
    c.initialize();
    EXPECT_EQ(c.viewRange, 40);
    EXPECT_EQ(c.issuesListWidth(), 300);
}

} // namespace

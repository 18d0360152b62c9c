// The timeline while another member changes the project's tasks: the bars
// follow, the selection and the day at the chart's left edge stay.

#include "support/scripted_changes.h"
#include "timeline/gantt_chart.h"
#include "timeline/timeline.h"
#include "timeline_screen_fixture.h"

#include <gtest/gtest.h>

using namespace velmo;

namespace {

using test::timelineTask;

class TimelineLiveChanges : public test::TimelineScreenFixture {
protected:
    // Changes are fed in after the screen is open. The tests check the controller straight after
    // each call with no wait, so a change must have reached it by the time the call returns.
    test::ScriptedChanges changes;
};

TEST_F(TimelineLiveChanges, ABarChangedElsewhereMovesAndTheSelectionAndScrollStay)
{
    store({timelineTask("a", "2024/3/1", "2024/3/5"), timelineTask("b", "2024/3/2", "2024/3/6"),
           timelineTask("c", "2024/3/3", "2024/3/9")});
    load();
    auto &c = open().controller();
    c.issueSelect(test::byId(c.issues, QStringLiteral("b")), c.issues);
    // Read after opening and selecting, so the comparison at the end covers only what the three
    // changes do.
    const double offset = c.chartScrollController->offset();

    changes.written(taskPath("me", QStringLiteral("a")), timelineTask("a", "2024/3/2", "2024/3/4"));
    changes.written(taskPath("me", QStringLiteral("d")), timelineTask("d", "2024/3/4", "2024/3/7", "inProgress"));
    changes.removed(taskPath("me", QStringLiteral("c")));

    // Three tasks, plus d, minus c, gives 3 again, so the count alone proves little and the
    // lookups below check which tasks remain.
    ASSERT_EQ(c.issues.size(), 3);
    EXPECT_EQ(test::byId(c.issues, QStringLiteral("a"))->startTime, QDate(2024, 3, 2));
    EXPECT_TRUE(test::byId(c.issues, QStringLiteral("d")));
    // Looked up again after the changes, so the selection is checked against the entry now in the
    // list.
    const IssueRef b = test::byId(c.issues, QStringLiteral("b"));
    EXPECT_TRUE(b->selected);
    EXPECT_EQ(c.selectedIssues, IssueList{b});
    // The earliest start moved from 1 to 2 March and the latest end from 9 to 7 March, yet the
    // offset must match exactly.
    EXPECT_EQ(c.chartScrollController->offset(), offset);
}

TEST_F(TimelineLiveChanges, AChangeDuringADragWaitsForTheDragToEnd)
{
    store({timelineTask("a", "2024/3/1", "2024/3/5"), timelineTask("b", "2024/3/2", "2024/3/6")});
    load();
    auto &c = open().controller();
    c.issueSelect(test::byId(c.issues, QStringLiteral("a")), c.issues);
    c.onIssueStartPan(PanType::middle);
    // The drag began with a selected, but the change is to b: bars that are not being dragged wait
    // too.
    changes.written(taskPath("me", QStringLiteral("b")), timelineTask("b", "2024/3/10", "2024/3/12"));
    // The bar under the pointer is not rebuilt from under it.
    EXPECT_EQ(test::byId(c.issues, QStringLiteral("b"))->startTime, QDate(2024, 3, 2));
    c.onIssuePanCancel();
    EXPECT_EQ(test::byId(c.issues, QStringLiteral("b"))->startTime, QDate(2024, 3, 10));
    EXPECT_TRUE(test::byId(c.issues, QStringLiteral("a"))->selected);
}

} // namespace

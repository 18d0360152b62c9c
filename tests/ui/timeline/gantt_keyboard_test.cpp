// The timeline by keyboard: the task list takes the focus, the arrow keys
// choose tasks, Enter does what a click on a row does, Alt+Left/Right moves the
// selected tasks by a day and Alt+Shift+Left/Right moves their ends, written to
// every member's copy in the real store exactly as a drag writes them; the bars
// and the header are named for a screen reader.

#include "models/date_text.h"
#include "timeline/chart_bars.h"
#include "timeline/chart_header.h"
#include "timeline/gantt_chart.h"
#include "timeline/issue_list_view.h"
#include "timeline_screen_fixture.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QTest>

#include <map>
#include <vector>

using namespace velmo;

namespace {

// One key press to send. The modifiers default to none, so a case can write {Qt::Key_Tab} alone.
struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

// The start and end date texts of a task, compared with both the chart's issue and the stored
// documents. Both pointers refer to string literals, so copying a Span is cheap and never dangles.
struct Span {
    const char *start;
    const char *end;
};

// Tasks left out of the expected map must keep their original dates, so an empty map states that
// the keys move nothing at all.
struct KeyCase {
    const char *name;
    std::vector<Key> keys;
    std::map<std::string, Span> expected; // tasks whose dates change
};

// Opens the screen with three tasks in rows A, B, C and the keyboard on the task list. Each test
// then drives it through press() and, when dates are written, waits in settle() before it reads
// anything back.
class TimelineKeys : public test::TimelineScreenFixture {
protected:
    void SetUp() override
    {
        TimelineScreenFixture::SetUp();
        setMembers({"me", "ann"});
        // B starts and ends on the same day, which gives the cases a bar that cannot be shortened.
        // These dates are repeated in original(), so the two must change together.
        store({test::timelineTask("A", "2024/3/4", "2024/3/8"), test::timelineTask("B", "2024/3/6", "2024/3/6"),
               test::timelineTask("C", "2024/3/10", "2024/3/15", "inProgress")},
              {"me", "ann"});
        load();
        open();
        // The list only becomes the application's focus widget once its window is active, so the
        // activation on the next line is needed too: press() sends its keys to that focus widget.
        list()->setFocus(Qt::TabFocusReason);
        QApplication::setActiveWindow(screen.get());
    }
    IssueListView *list() const { return screen->chart()->issueList(); }
    void press(const std::vector<Key> &keys)
    {
        // The focus widget is looked up again for each key, so when one key moves the focus the
        // next goes to the new widget, as with a real keyboard.
        for (const Key &k : keys)
            QTest::keyClick(QApplication::focusWidget(), k.key, k.modifiers);
    }
    // Every write started by the keys has been stored and the lists reloaded.
    void settle()
    {
        // Both conditions are needed: the controller has to finish its own writes, and the project
        // controller has to finish loading the lists. Checking dates before that could compare
        // values from halfway through.
        ASSERT_TRUE(test::waitUntil([this] {
            return screen->controller().isSettled() && !projects->taskListsLoading();
        }));
    }
    // The dates SetUp stores, by task id. They serve as the expected result for each task that a
    // case does not mention.
    static const std::map<std::string, Span> &original()
    {
        static const std::map<std::string, Span> spans{
            {"A", {"2024/3/4", "2024/3/8"}}, {"B", {"2024/3/6", "2024/3/6"}}, {"C", {"2024/3/10", "2024/3/15"}}};
        return spans;
    }
};

class TimelineKeyMoves : public TimelineKeys, public ::testing::WithParamInterface<KeyCase> {};

// Checks all three tasks after each key sequence, not just the moved ones, first in the chart and
// then in both members' stored copies. A key that also moved a neighbouring task would fail here.
TEST_P(TimelineKeyMoves, AreWrittenLikeADrag)
{
    const KeyCase &p = GetParam();
    ASSERT_TRUE(list()->hasFocus());
    press(p.keys);
    settle();
    for (const auto &[id, span] : original()) {
        const auto it = p.expected.find(id);
        // Falls back to the original dates when the case names no change. In
        // AltRightMovesOneDayLater, A is expected at 2024/3/5 to 2024/3/9 while B and C are
        // compared with what SetUp stored.
        const Span want = it == p.expected.end() ? span : it->second;
        const QString taskId = QString::fromStdString(id);
        const IssueRef issue = test::byId(screen->controller().issues, taskId);
        ASSERT_TRUE(issue) << id;
        EXPECT_EQ(toDateText(issue->startTime), QString::fromUtf8(want.start)) << id;
        EXPECT_EQ(toDateText(issue->endTime), QString::fromUtf8(want.end)) << id;
        for (const char *uid : {"me", "ann"}) {
            const Document doc = stored(uid, taskId);
            EXPECT_EQ(doc.value(QStringLiteral("startDate")).toString(), QString::fromUtf8(want.start)) << id << uid;
            EXPECT_EQ(doc.value(QStringLiteral("endDate")).toString(), QString::fromUtf8(want.end)) << id << uid;
            // The description is no part of a move, so finding it intact shows that the write kept
            // the document's other fields instead of replacing them with the dates.
            EXPECT_EQ(doc.value(QStringLiteral("taskDescription")).toString(), QStringLiteral("Keep me")) << id << uid;
        }
    }
}

const Key down{Qt::Key_Down};
const Key shiftDown{Qt::Key_Down, Qt::ShiftModifier};
const Key enter{Qt::Key_Return};
const Key altRight{Qt::Key_Right, Qt::AltModifier};
const Key altLeft{Qt::Key_Left, Qt::AltModifier};
const Key altShiftRight{Qt::Key_Right, Qt::AltModifier | Qt::ShiftModifier};
const Key altShiftLeft{Qt::Key_Left, Qt::AltModifier | Qt::ShiftModifier};

// Each Down selects the next row, so two reach B and three reach C. For B, which starts and ends
// on 2024/3/6, Alt+Shift+Left would put the end on the 5th, before the start, so nothing is
// expected to change. In the last case Enter clears the selection that Down made, which leaves
// Alt+Right nothing to move.
INSTANTIATE_TEST_SUITE_P(
    Table, TimelineKeyMoves,
    ::testing::Values(KeyCase{"AltRightMovesOneDayLater", {down, altRight}, {{"A", {"2024/3/5", "2024/3/9"}}}},
                      KeyCase{"AltLeftMovesOneDayEarlier", {down, altLeft}, {{"A", {"2024/3/3", "2024/3/7"}}}},
                      KeyCase{"AltShiftRightStretchesTheEnd", {down, altShiftRight}, {{"A", {"2024/3/4", "2024/3/9"}}}},
                      KeyCase{"AltShiftLeftShortensTheEnd", {down, altShiftLeft}, {{"A", {"2024/3/4", "2024/3/7"}}}},
                      KeyCase{"AOneDayTaskKeepsItsDay", {down, down, altShiftLeft}, {}},
                      KeyCase{"ThreePressesMoveThreeDays",
                              {down, altRight, altRight, altRight},
                              {{"A", {"2024/3/7", "2024/3/11"}}}},
                      KeyCase{"ShiftDownAddsAndBothMove",
                              {down, shiftDown, altRight},
                              {{"A", {"2024/3/5", "2024/3/9"}}, {"B", {"2024/3/7", "2024/3/7"}}}},
                      KeyCase{"TheLastRowMovesBack", {down, down, down, altLeft}, {{"C", {"2024/3/9", "2024/3/14"}}}},
                      KeyCase{"NothingSelectedMovesNothing", {altRight}, {}},
                      KeyCase{"EnterOnTheSelectedRowClearsIt", {down, enter, altRight}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(TimelineKeys, EnterSelectsTheRowAndTabLeavesTheList)
{
    const GanttChartController &c = screen->controller();
    press({down});
    ASSERT_EQ(c.selectedIssues.size(), 1);
    // Enter on the only selected row clears it, but the list still remembers its current row: the
    // second Enter selects A again without another arrow key.
    press({enter});
    EXPECT_TRUE(c.selectedIssues.isEmpty());
    press({enter});
    ASSERT_EQ(c.selectedIssues.size(), 1);
    EXPECT_EQ(c.selectedIssues.first()->id, QStringLiteral("A"));
    press({{Qt::Key_Tab}});
    EXPECT_FALSE(list()->hasFocus());
    // Tab has to leave the list yet stay on the screen, so the new focus widget must be a
    // descendant of it.
    EXPECT_TRUE(screen->isAncestorOf(QApplication::focusWidget()));
}

TEST_F(TimelineKeys, BarsAndHeaderAreNamed)
{
    ChartBars *bars = screen->chart()->bars();
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(bars);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::List);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Timeline bars"));
    // One accessible child for each task, in row order, so child 0 is A.
    ASSERT_EQ(iface->childCount(), 3);
    QAccessibleInterface *first = iface->child(0);
    EXPECT_EQ(first->role(), QAccessible::ListItem);
    EXPECT_EQ(first->text(QAccessible::Name), QStringLiteral("Task A"));
    EXPECT_EQ(first->text(QAccessible::Description), QStringLiteral("Starts 2024/3/4, ends 2024/3/8"));
    EXPECT_EQ(iface->indexOfChild(first), 0);
    EXPECT_FALSE(first->state().invisible);
    // Accessible rectangles are in global screen coordinates, so the centre is mapped back into
    // the widget before it is compared with the widget's own rect.
    EXPECT_TRUE(bars->rect().contains(bars->mapFromGlobal(first->rect().center())));
    // The Press action selects the bar as a click does.
    auto *action = first->actionInterface();
    // The action interface is null for an object that offers no actions, so this must hold before
    // the press.
    ASSERT_NE(action, nullptr);
    action->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(first->state().selected);
    EXPECT_EQ(screen->controller().selectedIssues.size(), 1);

    QAccessibleInterface *header = QAccessible::queryAccessibleInterface(screen->chart()->header());
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->text(QAccessible::Name), QStringLiteral("Months and days"));
    // Only the opening words are compared; the rest of the description is left open here.
    EXPECT_TRUE(header->text(QAccessible::Description).startsWith(QStringLiteral("Showing ")));
}

} // namespace

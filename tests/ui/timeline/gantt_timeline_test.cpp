// The timeline screen: bars whenever a task list holds a task, a new opening
// free of what an earlier one left, following a reload of the task lists, the
// heading, the keys, and the reload when the screen is left.

#include "controllers/profile_controller.h"
#include "controllers/project_controller.h"
#include "core/store_test_fixture.h"
#include "timeline_screen_fixture.h"
#include "shell/navigator.h"
#include "state/platform.h"
#include "state/service_locator.h"
#include "support/desktop_services.h"
#include "support/project_seed.h"
#include "timeline/chart_bars.h"
#include "timeline/gantt_chart.h"
#include "timeline/timeline.h"
#include "values/paths.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

using namespace velmo;

namespace {

using test::timelineTask;

Entry task(const char *id, const char *start, const char *end, const char *status = "todo")
{
    return timelineTask(id, start, end, status);
}

class TimelineScreen : public test::TimelineScreenFixture {};

// How many tasks to put into each of the three lists.
struct ListsCase {
    const char *name;
    int todo, inProgress, completed;
};

class TimelineLists : public TimelineScreen, public ::testing::WithParamInterface<ListsCase> {};

// Fills the lists with the given counts and expects either the chart or the text, depending only
// on whether the total is zero.
TEST_P(TimelineLists, BarsWheneverAnyListHoldsATask)
{
    const ListsCase &p = GetParam();
    QList<Entry> todo, doing, done;
    // The prefixes t, p and c keep the ids distinct across the lists, so that no entry overwrites
    // another in the store and the total holds.
    for (int i = 0; i < p.todo; ++i)
        todo.append(task(("t" + std::to_string(i)).c_str(), "2024/3/1", "2024/3/5"));
    for (int i = 0; i < p.inProgress; ++i)
        doing.append(task(("p" + std::to_string(i)).c_str(), "2024/3/2", "2024/3/6", "inProgress"));
    for (int i = 0; i < p.completed; ++i)
        done.append(task(("c" + std::to_string(i)).c_str(), "2024/3/3", "2024/3/7", "completed"));
    store(todo + doing + done);
    load();
    Timeline &t = open();
    const int total = p.todo + p.inProgress + p.completed;
    EXPECT_EQ(t.showsChart(), total > 0);
    EXPECT_EQ(t.emptyText()->isVisible(), total == 0);
    EXPECT_EQ(t.controller().issues.size(), total);
    if (total == 0) {
        EXPECT_EQ(t.emptyText()->text(), QStringLiteral("There is currently no timeline view for the tasks,\n Please "
                                                         "make new tasks to see thier chart view"));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, TimelineLists,
                         ::testing::Values(ListsCase{"NoTasks", 0, 0, 0}, ListsCase{"OnlyToDo", 2, 0, 0},
                                           ListsCase{"OnlyInProgress", 0, 3, 0}, ListsCase{"OnlyCompleted", 0, 0, 1},
                                           ListsCase{"All", 1, 1, 1}),
                         [](const auto &info) { return std::string(info.param.name); });

// Leaves the first screen in the middle of a drag, with two bars selected and Shift held, and
// checks that neither the new screen nor the old issue objects carry any of it on.
TEST_F(TimelineScreen, ReopeningDropsWhatTheEarlierOpeningLeft)
{
    store({task("a", "2024/3/1", "2024/3/5"), task("b", "2024/3/2", "2024/3/6")});
    load();
    auto &first = open().controller();
    // This copy shares ownership of the issues, so they outlive the first screen and their flags
    // can still be read after it is gone.
    const IssueList earlier = first.issues;
    first.setModifierKeys(false, true, false);
    first.issueSelect(earlier[0], earlier);
    first.issueSelect(earlier[1], earlier);
    first.onIssueStartPan(PanType::end);
    // A QPointer turns null when its object is destroyed, which shows that the controller really
    // goes with the screen.
    const QPointer<GanttChartController> firstAlive = &first;
    screen.reset(); // left without letting go
    EXPECT_FALSE(firstAlive);

    Timeline &again = open();
    auto &c = again.controller();
    EXPECT_TRUE(c.selectedIssues.isEmpty());
    EXPECT_FALSE(c.isPanActive());
    EXPECT_FALSE(c.shiftPressed);
    EXPECT_FALSE(earlier[0]->selected);
    ASSERT_EQ(c.issues.size(), 2);
    // The pointers differ, so the second opening built its own issue for the same task instead of
    // taking over the earlier one.
    EXPECT_NE(c.issues[0], earlier[0]);
    EXPECT_TRUE(again.showsChart());
    EXPECT_EQ(again.chart()->bars()->shapes().size(), 2);
}

// Here open() comes before load(), the reverse of most tests in this suite. The screen starts
// without a chart and has to show one when the lists fill.
TEST_F(TimelineScreen, FollowsTheLoadThatArrivesAfterOpening)
{
    // The navigation column opens the screen while the last project's tasks load.
    store({task("a", "2024/3/1", "2024/3/5"), task("b", "2024/3/2", "2024/3/9", "inProgress")});
    Timeline &t = open();
    EXPECT_FALSE(t.showsChart());
    load();
    ASSERT_TRUE(t.showsChart());
    auto &c = t.controller();
    ASSERT_EQ(c.issues.size(), 2);
    // The chart ends 360 days after the latest end date, which is b's 2024/3/9 and not a's
    // 2024/3/5.
    EXPECT_EQ(c.chartEnd, QDate(2024, 3, 9).addDays(360));
}

// A reload passes through a moment with empty lists. The screen must neither flash its empty state
// into the chart nor lose the selection and scroll position when the same tasks come back.
TEST_F(TimelineScreen, AReloadWithTheSameTasksChangesNothing)
{
    store({task("a", "2024/3/1", "2024/3/5"), task("b", "2024/3/2", "2024/3/6")});
    load();
    Timeline &t = open();
    auto &c = t.controller();
    const IssueList before = c.issues;
    c.issueSelect(before[1], before);
    const double offset = c.chartScrollController->offset();
    // A reload empties the lists, then fills them with what the store holds.
    bool emptiedMeanwhile = false;
    // The |= latches the flag: once the list has been seen empty it stays true, although the list
    // is full again when load() returns. This proves that the reload really went through the empty
    // state.
    projects->todoTasks().observe(&t, [&] { emptiedMeanwhile |= projects->todoTasks().isEmpty(); });
    load();
    EXPECT_TRUE(emptiedMeanwhile);
    // Issues are shared pointers, so this compares identities: the chart must still hold the very
    // same objects, not equal copies.
    EXPECT_EQ(c.issues, before);
    EXPECT_TRUE(before[1]->selected);
    EXPECT_EQ(c.chartScrollController->offset(), offset);
    EXPECT_TRUE(t.showsChart());
}

TEST_F(TimelineScreen, AReloadWithOtherDatesRebuildsKeepingTheSelection)
{
    store({task("a", "2024/3/1", "2024/3/5"), task("b", "2024/3/2", "2024/3/6")});
    load();
    auto &c = open().controller();
    c.issueSelect(test::byId(c.issues, QStringLiteral("b")), c.issues);
    // Stores b again with new dates, while the test keeps b selected across the change.
    store({task("b", "2024/3/3", "2024/3/8")});
    load();
    const IssueRef b = test::byId(c.issues, QStringLiteral("b"));
    ASSERT_EQ(b->startTime, QDate(2024, 3, 3));
    EXPECT_TRUE(b->selected);
    // The selection must hold the object that the chart shows now. A pointer to the issue from
    // before the reload would fail this comparison, even with the same id.
    EXPECT_EQ(c.selectedIssues, IssueList{b});
}

// Holds back a reload that arrives while a bar is dragged. The changed dates of b appear only when
// the drag ends, and the selection of a survives the rebuild.
TEST_F(TimelineScreen, AReloadDuringADragWaitsForTheDragToEnd)
{
    store({task("a", "2024/3/1", "2024/3/5"), task("b", "2024/3/2", "2024/3/6")});
    load();
    auto &c = open().controller();
    c.issueSelect(test::byId(c.issues, QStringLiteral("a")), c.issues);
    c.onIssueStartPan(PanType::middle);
    store({task("b", "2024/3/10", "2024/3/12")});
    load();
    // The bar under the pointer stays what it was while the drag goes on.
    EXPECT_EQ(test::byId(c.issues, QStringLiteral("b"))->startTime, QDate(2024, 3, 2));
    // Cancelling is enough to apply the waiting reload, and it does so before the call returns:
    // the next line reads the new date without waiting.
    c.onIssuePanCancel();
    EXPECT_EQ(test::byId(c.issues, QStringLiteral("b"))->startTime, QDate(2024, 3, 10));
    EXPECT_TRUE(test::byId(c.issues, QStringLiteral("a"))->selected);
}

TEST_F(TimelineScreen, ALoadThatFindsNoTasksShowsTheText)
{
    store({task("a", "2024/3/1", "2024/3/5")});
    load();
    Timeline &t = open();
    ASSERT_TRUE(t.showsChart());
    // Removes the document straight from the store, so the lists and the screen learn of it only
    // through the load that follows.
    test::runTask(harness.store->remove(
        paths::tasks(QStringLiteral("me"), QStringLiteral("dep1"), QStringLiteral("prj1")).document(QStringLiteral("a"))));
    load();
    EXPECT_FALSE(t.showsChart());
    EXPECT_TRUE(t.emptyText()->isVisible());
}

TEST_F(TimelineScreen, TheTaskListIsNeverWiderThanTheWindow)
{
    store({task("a", "2024/3/1", "2024/3/5")});
    load();
    Timeline &t = open();
    auto *c = &t.controller();
    EXPECT_LE(c->issuesListWidth(), t.window()->width());
    // Wider than any window here, so the resize below has to bring the width back within the
    // window.
    c->setIssuesListWidth(5000);
    // The limit is applied when the screen is laid out again, so the size has to change for it to
    // take effect. The events are then processed so that the layout is done before the widths are
    // read.
    t.resize(t.width() + 20, t.height());
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(c->issuesListWidth(), t.window()->width());
    // The list now takes up the whole width, so the bars are left with none.
    EXPECT_EQ(t.chart()->bars()->width(), 0);
    // A later opening in a wide window keeps the width the user left, and the zoom.
    c->setIssuesListWidth(300);
    c->viewRange = 30;
    screen.reset();
    // The earlier controller was destroyed with its screen, so the pointer must be set again
    // before it is used.
    c = &open().controller();
    EXPECT_DOUBLE_EQ(c->issuesListWidth(), 300);
    EXPECT_EQ(c->viewRange, 30);
    // The zoom carries over from one opening to the next, as just shown, so the usual 22 is put
    // back for the tests that run after this one.
    c->viewRange = 22;
}

// The title gets " 2022" appended and the subtitle is framed by a dash and spaces. Seeding the
// project again while the screen is open must change the heading without a new opening.
TEST_F(TimelineScreen, HeadingNamesTheProject)
{
    Project p;
    p.title = QStringLiteral("Bridge");
    p.subtitle = QStringLiteral("North span");
    test::seedProject(*projects, *harness.store, p);
    Timeline &t = open();
    EXPECT_EQ(t.headingTitle(), QStringLiteral("Bridge 2022"));
    EXPECT_EQ(t.headingSubtitle(), QStringLiteral("-  North span "));
    p.title = QStringLiteral("Tunnel");
    test::seedProject(*projects, *harness.store, p);
    EXPECT_EQ(t.headingTitle(), QStringLiteral("Tunnel 2022"));
}

// Sends key events directly to widgets and reads the controller's flags after each. sendEvent
// delivers at once, so no waiting is needed.
TEST_F(TimelineScreen, ModifierKeysOnTheScreenSetTheModifiersAndGoNoFurther)
{
    store({task("a", "2024/3/1", "2024/3/5")});
    load();
    Timeline &t = open();
    auto &c = t.controller();
    // A child of the screen, so the events show that the modifiers are caught wherever the
    // keyboard is inside it.
    QWidget *inside = t.chart()->bars();
    QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_TRUE(QApplication::sendEvent(inside, &shift));
    EXPECT_TRUE(c.shiftPressed);
    QKeyEvent control(QEvent::KeyPress, Qt::Key_Control, Qt::ShiftModifier | Qt::ControlModifier);
    QApplication::sendEvent(&t, &control);
    EXPECT_TRUE(c.shiftPressed && c.controlPressed);
    // The release of Shift still lists Shift among its modifiers, yet the flag must drop: for the
    // key that changes, the kind of event counts and not the modifier mask.
    QKeyEvent shiftUp(QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier | Qt::ControlModifier);
    QApplication::sendEvent(inside, &shiftUp);
    EXPECT_FALSE(c.shiftPressed);
    EXPECT_TRUE(c.controlPressed);
    // No release of Control was sent, but this event's modifiers no longer include it, so its flag
    // is cleared. A release that the screen never received is caught up with in this way.
    QKeyEvent alt(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    QApplication::sendEvent(inside, &alt);
    EXPECT_TRUE(c.altPressed);
    EXPECT_FALSE(c.controlPressed);
    // A key on a widget outside the screen is none of its business.
    QWidget outside;
    QKeyEvent other(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    QApplication::sendEvent(&outside, &other);
    EXPECT_FALSE(c.shiftPressed);
    // Other keys go on to their usual handlers.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::AltModifier);
    QApplication::sendEvent(inside, &enter);
    // A key event starts out accepted, so finding it ignored shows that the screen did not consume
    // it, even with Alt held.
    EXPECT_FALSE(enter.isAccepted());
    // The window losing the keyboard lets go of every modifier.
    QEvent deactivate(QEvent::WindowDeactivate);
    // Once the window is inactive the releases go elsewhere, so without this reset Alt would stay
    // set.
    QApplication::sendEvent(&t, &deactivate);
    EXPECT_FALSE(c.altPressed || c.shiftPressed || c.controlPressed);
    // The controller goes with the screen.
    const QPointer<GanttChartController> alive = &c;
    screen.reset();
    EXPECT_FALSE(alive);
}

// Tab is sent to the screen itself and must still move the focus, although the screen handles key
// events of its own.
TEST_F(TimelineScreen, TabMovesTheKeyboardThroughTheScreen)
{
    store({task("a", "2024/3/1", "2024/3/5")});
    load();
    Timeline &t = open();
    // Gives Tab a widget to move to. The screen owns the button as its parent and deletes it.
    auto *button = new QPushButton(QStringLiteral("Next"), &t);
    button->show();
    t.setFocus(Qt::OtherFocusReason);
    // hasFocus() is true only in the active window, so the activation has to precede the check.
    QApplication::setActiveWindow(&t);
    ASSERT_TRUE(t.hasFocus());
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(&t, &tab);
    EXPECT_FALSE(t.hasFocus());
}

// Runs the screen through the real navigator: a plain page beneath, the timeline pushed on top,
// then back. Leaving the timeline is what loads the lists.
TEST_F(TimelineScreen, GoingBackReloadsTheTaskLists)
{
    QStackedWidget stack;
    stack.resize(1600, 1000);
    Navigator &nav = Navigator::instance();
    nav.attach(&stack);
    nav.registerRoute(routes::departments, [](const QVariantMap &) { return new QWidget; });
    Timeline::registerRoute(nav);
    stack.show();
    nav.replaceAll(routes::departments);
    // Written to the store alone, so the task can reach the lists only through a reload.
    test::runTask(harness.store->replace(paths::tasks(QStringLiteral("me"), QStringLiteral("dep1"), QStringLiteral("prj1"))
                                             .document(QStringLiteral("s1")),
                                         task("s1", "2024/5/1", "2024/5/2")));
    nav.push(routes::timeline);
    // Waits for the fade to finish as well, so that going back starts from a navigator at rest.
    ASSERT_TRUE(test::waitUntil([&] { return nav.currentRoute() == routes::timeline && !nav.isFading(); }));
    // Still empty, so opening the screen did not load the task; the one found after back() comes
    // from leaving it.
    EXPECT_TRUE(projects->todoTasks().isEmpty());
    nav.back();
    ASSERT_TRUE(test::waitUntil([&] { return projects->todoTasks().size() == 1; }));
    // The navigator is a shared instance that outlives this test, while the stack is a local
    // variable, so it is detached before the stack is destroyed.
    nav.attach(nullptr);
}

} // namespace

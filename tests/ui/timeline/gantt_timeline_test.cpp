// The timeline screen: bars whenever a task list holds a task, a new opening
// free of what an earlier one left, following a reload of the task lists, the
// heading, the keys, and the reload when the screen is left.

#include "controllers/profile_controller.h"
#include "controllers/project_controller.h"
#include "core/store_test_fixture.h"
#include "gantt_fixture.h"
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
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace velmo;

namespace {

Entry task(const char *id, const char *start, const char *end, const char *status = "todo")
{
    return {{QStringLiteral("taskID"), QString::fromUtf8(id)},
            {QStringLiteral("taskTitle"), QStringLiteral("Task %1").arg(QString::fromUtf8(id))},
            {QStringLiteral("startDate"), QString::fromUtf8(start)},
            {QStringLiteral("endDate"), QString::fromUtf8(end)},
            {QStringLiteral("status"), QString::fromUtf8(status)}};
}

class TimelineScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::resetServices();
        auto platform = std::make_shared<Platform>();
        platform->store = harness.store;
        ServiceLocator::instance().put(platform, true);
        ServiceLocator::instance().findOrCreate<ProfileController>();
        projects = ServiceLocator::instance().findOrCreate<ProjectController>();
        projects->pointAt(QStringLiteral("dep1"), QStringLiteral("prj1"), QStringLiteral("me"));
        test::seedMembers(*projects, *harness.store, {{{QStringLiteral("uid"), QStringLiteral("me")}}});
        test::freshGantt();
    }
    void TearDown() override
    {
        screen.reset();
        QApplication::processEvents();
        GanttChartController::instance().issues.clear();
        test::resetServices();
    }
    Timeline &open()
    {
        screen = std::make_unique<Timeline>();
        screen->resize(1600, 1000);
        screen->show();
        QApplication::processEvents();
        return *screen;
    }

    test::StoreHarness harness;
    std::shared_ptr<ProjectController> projects;
    std::unique_ptr<Timeline> screen;
};

struct ListsCase {
    const char *name;
    int todo, inProgress, completed;
};

class TimelineLists : public TimelineScreen, public ::testing::WithParamInterface<ListsCase> {};

TEST_P(TimelineLists, BarsWheneverAnyListHoldsATask)
{
    const ListsCase &p = GetParam();
    QList<Entry> todo, doing, done;
    for (int i = 0; i < p.todo; ++i)
        todo.append(task(("t" + std::to_string(i)).c_str(), "2024/3/1", "2024/3/5"));
    for (int i = 0; i < p.inProgress; ++i)
        doing.append(task(("p" + std::to_string(i)).c_str(), "2024/3/2", "2024/3/6", "inProgress"));
    for (int i = 0; i < p.completed; ++i)
        done.append(task(("c" + std::to_string(i)).c_str(), "2024/3/3", "2024/3/7", "completed"));
    test::seedTasks(*projects, *harness.store, todo + doing + done);
    Timeline &t = open();
    const int total = p.todo + p.inProgress + p.completed;
    EXPECT_EQ(t.showsChart(), total > 0);
    EXPECT_EQ(t.emptyText()->isVisible(), total == 0);
    EXPECT_EQ(GanttChartController::instance().issues.size(), total);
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

TEST_F(TimelineScreen, ReopeningDropsWhatTheEarlierOpeningLeft)
{
    test::seedTasks(*projects, *harness.store, {task("a", "2024/3/1", "2024/3/5"), task("b", "2024/3/2", "2024/3/6")});
    auto &c = GanttChartController::instance();
    open();
    const IssueList earlier = c.issues;
    c.setModifierKeys(false, true, false);
    c.issueSelect(earlier[0], earlier);
    c.issueSelect(earlier[1], earlier);
    c.onIssueStartPan(PanType::end);
    screen.reset(); // left without letting go

    Timeline &again = open();
    EXPECT_TRUE(c.selectedIssues.isEmpty());
    EXPECT_FALSE(c.isPanActive());
    EXPECT_FALSE(c.shiftPressed);
    EXPECT_FALSE(earlier[0]->selected);
    ASSERT_EQ(c.issues.size(), 2);
    EXPECT_NE(c.issues[0], earlier[0]);
    EXPECT_TRUE(again.showsChart());
    EXPECT_EQ(again.chart()->bars()->shapes().size(), 2);
}

TEST_F(TimelineScreen, FollowsTheLoadThatArrivesAfterOpening)
{
    // The navigation column opens the screen while the last project's tasks load.
    Timeline &t = open();
    EXPECT_FALSE(t.showsChart());
    test::seedTasks(*projects, *harness.store,
                    {task("a", "2024/3/1", "2024/3/5"), task("b", "2024/3/2", "2024/3/9", "inProgress")});
    ASSERT_TRUE(test::waitUntil([&] { return t.showsChart(); }));
    auto &c = GanttChartController::instance();
    ASSERT_EQ(c.issues.size(), 2);
    EXPECT_EQ(c.chartEnd, QDate(2024, 3, 9).addDays(360));
}

TEST_F(TimelineScreen, AReloadWithTheSameTasksChangesNothing)
{
    test::seedTasks(*projects, *harness.store, {task("a", "2024/3/1", "2024/3/5"), task("b", "2024/3/2", "2024/3/6")});
    auto &c = GanttChartController::instance();
    Timeline &t = open();
    const IssueList before = c.issues;
    c.issueSelect(before[1], before);
    const double offset = c.chartScrollController->offset();
    // A reload empties the lists, then fills them with what the store holds.
    test::seedTasks(*projects, *harness.store, {task("b", "2024/3/2", "2024/3/6"), task("a", "2024/3/1", "2024/3/5")});
    test::waitUntil([] { return false; }, 300);
    EXPECT_EQ(c.issues, before);
    EXPECT_TRUE(before[1]->selected);
    EXPECT_EQ(c.chartScrollController->offset(), offset);
    EXPECT_TRUE(t.showsChart());
}

TEST_F(TimelineScreen, AReloadWithOtherDatesRebuildsKeepingTheSelection)
{
    test::seedTasks(*projects, *harness.store, {task("a", "2024/3/1", "2024/3/5"), task("b", "2024/3/2", "2024/3/6")});
    auto &c = GanttChartController::instance();
    open();
    c.issueSelect(test::byId(c.issues, QStringLiteral("b")), c.issues);
    test::seedTasks(*projects, *harness.store, {task("a", "2024/3/1", "2024/3/5"), task("b", "2024/3/3", "2024/3/8")});
    ASSERT_TRUE(test::waitUntil([&] { return test::byId(c.issues, QStringLiteral("b"))->startTime == QDate(2024, 3, 3); }));
    const IssueRef b = test::byId(c.issues, QStringLiteral("b"));
    EXPECT_TRUE(b->selected);
    EXPECT_EQ(c.selectedIssues, IssueList{b});
}

TEST_F(TimelineScreen, TheTaskListIsNeverWiderThanTheWindow)
{
    test::seedTasks(*projects, *harness.store, {task("a", "2024/3/1", "2024/3/5")});
    auto &c = GanttChartController::instance();
    Timeline &t = open();
    EXPECT_LE(c.issuesListWidth(), t.window()->width());
    c.setIssuesListWidth(5000);
    t.resize(t.width() + 20, t.height());
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(c.issuesListWidth(), t.window()->width());
    EXPECT_EQ(t.chart()->bars()->width(), 0);
    // A later opening in a wide window keeps the width the user left.
    c.setIssuesListWidth(300);
    screen.reset();
    open();
    EXPECT_DOUBLE_EQ(c.issuesListWidth(), 300);
}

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

TEST_F(TimelineScreen, KeysOnTheScreenSetTheModifiersAndGoNoFurther)
{
    test::seedTasks(*projects, *harness.store, {task("a", "2024/3/1", "2024/3/5")});
    Timeline &t = open();
    auto &c = GanttChartController::instance();
    QWidget *inside = t.chart()->bars();
    QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_TRUE(QApplication::sendEvent(inside, &shift));
    EXPECT_TRUE(c.shiftPressed);
    QKeyEvent control(QEvent::KeyPress, Qt::Key_Control, Qt::ShiftModifier | Qt::ControlModifier);
    QApplication::sendEvent(&t, &control);
    EXPECT_TRUE(c.shiftPressed && c.controlPressed);
    QKeyEvent shiftUp(QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier | Qt::ControlModifier);
    QApplication::sendEvent(inside, &shiftUp);
    EXPECT_FALSE(c.shiftPressed);
    EXPECT_TRUE(c.controlPressed);
    QKeyEvent alt(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    QApplication::sendEvent(inside, &alt);
    EXPECT_TRUE(c.altPressed);
    EXPECT_FALSE(c.controlPressed);
    // A key on a widget outside the screen is none of its business.
    QWidget outside;
    QKeyEvent other(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    QApplication::sendEvent(&outside, &other);
    EXPECT_FALSE(c.shiftPressed);
    // Once the screen is closed its keys are no longer watched.
    screen.reset();
    QKeyEvent late(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    QApplication::sendEvent(&outside, &late);
    EXPECT_FALSE(c.shiftPressed);
}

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
    test::runTask(harness.store->replace(paths::tasks(QStringLiteral("me"), QStringLiteral("dep1"), QStringLiteral("prj1"))
                                             .document(QStringLiteral("s1")),
                                         task("s1", "2024/5/1", "2024/5/2")));
    nav.push(routes::timeline);
    ASSERT_TRUE(test::waitUntil([&] { return nav.currentRoute() == routes::timeline && !nav.isFading(); }));
    EXPECT_TRUE(projects->todoTasks().isEmpty());
    nav.back();
    ASSERT_TRUE(test::waitUntil([&] { return projects->todoTasks().size() == 1; }));
    EXPECT_FALSE(GanttChartController::instance().focus);
    nav.attach(nullptr);
}

} // namespace

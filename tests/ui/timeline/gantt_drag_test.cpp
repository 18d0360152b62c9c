// Dragging bars: the pixel offset becomes whole days (half a day rounds away
// from zero), handles keep at least one day, a bar stops at the chart's ends,
// every selected bar moves; the new dates reach every member's copy that holds
// the task, as date texts, through the real store.

#include "controllers/project_controller.h"
#include "core/store_test_fixture.h"
#include "gantt_fixture.h"
#include "models/date_text.h"
#include "models/task.h"
#include "services/snack_bars.h"
#include "shell/snack_bar_presenter.h"
#include "state/platform.h"
#include "state/service_locator.h"
#include "support/desktop_services.h"
#include "support/project_seed.h"
#include "values/paths.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace velmo;
using velmo::test::makeIssue;

namespace {

QDate day(int y, int m, int d)
{
    return QDate(y, m, d);
}

// The controller is pointed at this pair and taskPath builds from it too, so the tests read the
// same documents that a drag writes.
const QString kDepartment = QStringLiteral("dep1");
const QString kProject = QStringLiteral("prj1");

// A real store registered as the platform, a project controller pointed at one
// project, and the task copies of the members.
class GanttStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset comes before the platform is put in place and the controller is made, so that
        // both belong to this test alone.
        test::resetServices();
        auto platform = std::make_shared<Platform>();
        // The platform shares the harness's store, which lets the tests seed and read directly
        // what the controller works on.
        platform->store = harness.store;
        ServiceLocator::instance().put(platform, true);
        projects = ServiceLocator::instance().findOrCreate<ProjectController>();
        projects->pointAt(kDepartment, kProject, QStringLiteral("me"));
        setMembers({"me"});
        // The listener is the context of the connection, so Qt drops it when the fixture is
        // destroyed and the captured this is not used after that. Only failure messages are kept,
        // which lets tests demand an empty list although success messages may appear.
        QObject::connect(&test::snackBars(), &SnackBarPresenter::shown, &listener,
                         [this](bool success, const QString &, const QString &message) {
                             if (!success)
                                 errors.append(message);
                         });
    }
    void TearDown() override
    {
        // Writes may still be running when a test body ends. They are given time to finish before
        // the services they use are reset.
        test::waitUntil([this] { return !anySaving(); });
        test::resetServices();
    }

    // SetUp enters one member, and tests that need others call this again before the drag. The
    // order of the list matters, because a failing member stops the ones after it.
    void setMembers(const std::vector<const char *> &uids)
    {
        QList<Entry> members;
        for (const char *uid : uids)
            members.append({{QStringLiteral("uid"), QString::fromUtf8(uid)},
                            {QStringLiteral("username"), QString::fromUtf8(uid)}});
        test::seedMembers(*projects, *harness.store, members);
    }
    static DocumentPath taskPath(const QString &uid, const QString &id)
    {
        return paths::tasks(uid, kDepartment, kProject).document(id);
    }
    // Stores a task copy for the issue in the member's tree, with all thirteen keys.
    QVariantMap seed(const char *uid, const IssueRef &issue)
    {
        // The fields beside the dates get recognisable values, so a write that replaced the
        // document instead of changing its two dates would show up as a difference. The returned
        // map is the baseline for that comparison.
        Task t;
        t.taskTitle = issue->title;
        t.phase = QStringLiteral("Build");
        t.isDeliverableNeededForCompletion = 2;
        t.taskDescription = QStringLiteral("Keep me");
        t.taskID = issue->id;
        t.pilot = QStringLiteral("Mia");
        t.copilot = QString();
        t.startDate = toDateText(issue->startTime);
        t.endDate = toDateText(issue->endTime);
        t.status = TaskStatus::Todo;
        t.priorityLevel = 2;
        const QVariantMap data = t.toJson();
        test::runTask(harness.store->replace(taskPath(QString::fromUtf8(uid), issue->id), data));
        return data;
    }
    // Reads from the store each time instead of trusting the controller's lists. A document that
    // does not exist comes back with exists set to false.
    Document stored(const char *uid, const QString &id)
    {
        return test::runTask(harness.store->read(taskPath(QString::fromUtf8(uid), id)));
    }
    bool anySaving() const
    {
        // This looks at the controller's own list, so it says something only once the chart has
        // been given its issues. An empty list counts as idle.
        for (const IssueRef &issue : test::gantt().issues) {
            if (issue->saving)
                return true;
        }
        return false;
    }
    void waitForWrites()
    {
        // A failed ASSERT leaves only this helper, and the calling test goes on to its own checks.
        // The second wait needs a seeded task: seed stores it with the to-do status, so a filled
        // to-do list shows that the reload has arrived.
        ASSERT_TRUE(test::waitUntil([this] { return !anySaving(); }));
        // The reload that follows the writes.
        ASSERT_TRUE(test::waitUntil([this] { return projects->todoTasks().size() > 0; }));
    }
    // Selects the bars by id (Shift held), then lets go of the keys.
    static void select(GanttChartController &c, const std::vector<const char *> &ids)
    {
        c.setModifierKeys(false, true, false);
        for (const char *id : ids)
            c.issueSelect(test::byId(c.issues, QString::fromUtf8(id)), c.issues);
        // The keys are up again before any drag starts, so the selection is the only thing carried
        // over.
        c.setModifierKeys(false, false, false);
    }
    // One drag: press on a bar part, the pointer moves to each x (window
    // coordinates, the drag began at 0), release.
    static void drag(GanttChartController &c, PanType kind, const std::vector<double> &moves)
    {
        c.onIssueStartPan(kind);
        // Set after the pan has begun, so that it is the value the updates measure from. Each x is
        // therefore the whole distance from the press, not a step from the x before it: the moves
        // 10 and 28 end at 28 px, not 38.
        c.panStartX = 0;
        for (double x : moves) {
            switch (kind) {
            case PanType::start:
                c.onIssueStartUpdate(x);
                break;
            case PanType::middle:
                c.onIssueDateUpdate(x);
                break;
            case PanType::end:
                c.onIssueEndUpdate(x);
                break;
            }
        }
        // The release turns the pixel offset into whole days and starts the writes. Until then
        // only the offset moves.
        c.onIssueEndPan(kind);
    }

    // Declared first and so destroyed last, which keeps the store alive longer than the controller
    // pointer below it.
    test::StoreHarness harness;
    std::shared_ptr<ProjectController> projects;
    QObject listener;
    QStringList errors;
};

// Both days belong to the bar, so a one-day bar has the same start and end.
struct Span {
    QDate start, end;
};

// The view range sets the width of a day as 1200 px divided by it, so the same number of pixels
// means different days: 3 px a day at 400 and 1200 px a day at 1. Bars that are absent from the
// expected map must keep their dates.
struct DragCase {
    const char *name;
    int viewRange;
    std::vector<const char *> selected;
    PanType kind;
    std::vector<double> moves;
    std::map<std::string, Span> expected; // bars whose dates change
};

// The store fixture already derives from testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class GanttDrag : public GanttStoreTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(GanttDrag, CommitsWholeDays)
{
    const DragCase &p = GetParam();
    auto &c = test::freshGantt(p.viewRange);
    IssueList issues{makeIssue("A", day(2024, 3, 4), day(2024, 3, 8)), makeIssue("B", day(2024, 3, 6), day(2024, 3, 6)),
                     makeIssue("C", day(2024, 3, 10), day(2024, 3, 15)),
                     makeIssue("E", day(2023, 9, 2), day(2023, 9, 3))};
    // The drag changes the issues in place, so their documents and dates are recorded beforehand
    // for comparison.
    std::map<QString, QVariantMap> before;
    std::map<QString, Span> spans;
    for (const IssueRef &issue : issues) {
        before[issue->id] = seed("me", issue);
        spans[issue->id] = {issue->startTime, issue->endTime};
    }
    test::chartOf(c, issues);
    // The cases at the left end rely on this day. The latest end, 15 March 2024, less 180 days is
    // 17 September 2023, which opens the chart on 1 September and leaves E exactly one day of
    // room.
    ASSERT_EQ(c.chartStart, day(2023, 9, 1));

    select(c, p.selected);
    drag(c, p.kind, p.moves);
    // The wait ends only after a reload has filled the to-do list, so a case that expects no
    // change skips it.
    if (!p.expected.empty())
        waitForWrites();

    EXPECT_FALSE(c.isPanStartActive || c.isPanMiddleActive || c.isPanEndActive);
    for (const IssueRef &issue : c.issues) {
        const auto it = p.expected.find(issue->id.toStdString());
        // A bar that is not expected to move is compared with the dates recorded before the drag.
        const Span want = it == p.expected.end() ? spans[issue->id] : it->second;
        EXPECT_EQ(issue->startTime, want.start) << qPrintable(issue->id);
        EXPECT_EQ(issue->endTime, want.end) << qPrintable(issue->id);
        EXPECT_EQ(issue->dragOffset, 0) << qPrintable(issue->id);
        // The stored copy holds the bar's dates and nothing else changed.
        QVariantMap expectedDoc = before[issue->id];
        // For a bar that stayed put this inserts the texts it already had, so one comparison
        // serves both moved and unmoved bars.
        expectedDoc.insert(QStringLiteral("startDate"), toDateText(want.start));
        expectedDoc.insert(QStringLiteral("endDate"), toDateText(want.end));
        EXPECT_EQ(stored("me", issue->id).data, expectedDoc) << qPrintable(issue->id);
    }
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join(u'\n'));
}

// Half a day is about 27.27 px at this zoom, which is why 27 px snaps back and 28 px moves a bar
// by one day.
const double kDay22 = 1200.0 / 22; // 54.54... px

// A handle pulled too far is held at one day: 1000 px is over 18 days, yet the start of A stops on
// its end. A move past the chart's end is ignored instead, and the last one inside counts. E has
// 54.5 px of room on the left, so of its body moves -40 is the last to count and rounds to one
// day, while a single -60 changes nothing. C keeps 348 days, as 362 would pass the chart's end.
// Limits apply to each bar by itself, so one-day B stays while A and C move.
INSTANTIATE_TEST_SUITE_P(
    Table, GanttDrag,
    ::testing::Values(
        DragCase{"StartLessThanHalfADaySnapsBack", 22, {"A"}, PanType::start, {27}, {}},
        DragCase{"StartMoreThanHalfADayMovesOne", 22, {"A"}, PanType::start, {28}, {{"A", {day(2024, 3, 5), day(2024, 3, 8)}}}},
        DragCase{"StartLeft", 22, {"A"}, PanType::start, {-28}, {{"A", {day(2024, 3, 3), day(2024, 3, 8)}}}},
        DragCase{"EndLessThanHalfADaySnapsBack", 22, {"A"}, PanType::end, {-27}, {}},
        DragCase{"EndRight", 22, {"A"}, PanType::end, {28}, {{"A", {day(2024, 3, 4), day(2024, 3, 9)}}}},
        DragCase{"BodyMovesBothDays", 22, {"A"}, PanType::middle, {10, 28}, {{"A", {day(2024, 3, 5), day(2024, 3, 9)}}}},
        DragCase{"OneAndAHalfDaysRoundAway", 22, {"A"}, PanType::middle, {-1.5 * kDay22 - 0.01},
                 {{"A", {day(2024, 3, 2), day(2024, 3, 6)}}}},
        DragCase{"StartFarRightKeepsOneDayOnTheOldEnd", 22, {"A"}, PanType::start, {1000},
                 {{"A", {day(2024, 3, 8), day(2024, 3, 8)}}}},
        DragCase{"EndFarLeftKeepsOneDayOnTheOldStart", 22, {"A"}, PanType::end, {-1000},
                 {{"A", {day(2024, 3, 4), day(2024, 3, 4)}}}},
        DragCase{"BodyStopsAtTheLeftEnd", 22, {"E"}, PanType::middle, {-27, -40, -60, -100},
                 {{"E", {day(2023, 9, 1), day(2023, 9, 2)}}}},
        DragCase{"StartHandleStopsAtTheLeftEnd", 22, {"E"}, PanType::start, {-60}, {}},
        DragCase{"BodyStopsAtTheRightEnd", 22, {"C"}, PanType::middle, {348 * kDay22, 362 * kDay22},
                 {{"C", {day(2024, 3, 10).addDays(348), day(2024, 3, 15).addDays(348)}}}},
        DragCase{"ThreeSelectedEndsMoveAlike", 22, {"A", "B", "C"}, PanType::end, {2 * kDay22 + 1},
                 {{"A", {day(2024, 3, 4), day(2024, 3, 10)}},
                  {"B", {day(2024, 3, 6), day(2024, 3, 8)}},
                  {"C", {day(2024, 3, 10), day(2024, 3, 17)}}}},
        DragCase{"ThreeSelectedOneClampedAtOneDay", 22, {"A", "B", "C"}, PanType::start, {60},
                 {{"A", {day(2024, 3, 5), day(2024, 3, 8)}}, {"C", {day(2024, 3, 11), day(2024, 3, 15)}}}},
        DragCase{"NothingSelectedMovesNothing", 22, {}, PanType::middle, {200}, {}},
        DragCase{"ZoomedOutFourHundred", 400, {"A"}, PanType::middle, {7}, {{"A", {day(2024, 3, 6), day(2024, 3, 10)}}}},
        DragCase{"ZoomedInOne", 1, {"A"}, PanType::end, {599}, {}},
        DragCase{"ZoomedInOneHalfADay", 1, {"A"}, PanType::end, {601}, {{"A", {day(2024, 3, 4), day(2024, 3, 9)}}}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(GanttStoreTest, ScrollingDuringADragCountsAsMovement)
{
    auto &c = test::freshGantt();
    IssueList issues{makeIssue("A", day(2024, 3, 4), day(2024, 3, 8))};
    seed("me", issues[0]);
    test::chartOf(c, issues);
    c.chartScrollController->setViewportExtent(800);
    c.chartScrollController->jumpTo(1000);
    select(c, {"A"});
    c.onIssueStartPan(PanType::middle);
    c.panStartX = 500;
    // The pointer stays at 500, where the drag began, so the whole offset of 30 px comes from the
    // scroll position. That is 0.55 of a day and rounds to one.
    c.chartScrollController->jumpTo(1030); // the chart scrolls under a still pointer
    c.onIssueDateUpdate(500);
    // Checked before the release, because ending the pan sets the offset back to 0.
    EXPECT_DOUBLE_EQ(issues[0]->dragOffset, 30);
    c.onIssueEndPan(PanType::middle);
    waitForWrites();
    EXPECT_EQ(issues[0]->startTime, day(2024, 3, 5));
}

TEST_F(GanttStoreTest, AYearEndTaskIsWrittenAsDateTexts)
{
    auto &c = test::freshGantt();
    IssueList issues{makeIssue("Y", day(2023, 12, 20), day(2024, 1, 5))};
    seed("me", issues[0]);
    test::chartOf(c, issues);
    select(c, {"Y"});
    drag(c, PanType::middle, {28});
    waitForWrites();
    const Document doc = stored("me", QStringLiteral("Y"));
    // Month and day are written without leading zeros, and the 28 px drag moves both dates by one
    // day, one on each side of New Year.
    EXPECT_EQ(doc.value(QStringLiteral("startDate")).toString(), QStringLiteral("2023/12/21"));
    EXPECT_EQ(doc.value(QStringLiteral("endDate")).toString(), QStringLiteral("2024/1/6"));
    // The task lists were reloaded after the write.
    ASSERT_EQ(projects->todoTasks().size(), 1);
    // Reading the controller's list as well shows that the new date came back through the reload
    // and is not only in the store.
    EXPECT_EQ(projects->todoTasks().at(0).endDate, QStringLiteral("2024/1/6"));
}

TEST_F(GanttStoreTest, ClockChangesNeverShiftADay)
{
    const QByteArray oldTz = qgetenv("TZ");
    // Berlin changes its clocks on 31 March and 27 October 2024. The three-day drag carries S over
    // the first and F over the second, so a shift computed in hours could end on a neighbouring
    // day.
    qputenv("TZ", "Europe/Berlin");
    auto &c = test::freshGantt();
    IssueList issues{makeIssue("S", day(2024, 3, 29), day(2024, 3, 30)),
                     makeIssue("F", day(2024, 10, 26), day(2024, 10, 26))};
    for (const IssueRef &issue : issues)
        seed("me", issue);
    test::chartOf(c, issues);
    select(c, {"S", "F"});
    drag(c, PanType::middle, {3 * kDay22});
    waitForWrites();
    EXPECT_EQ(stored("me", QStringLiteral("S")).value(QStringLiteral("startDate")).toString(), QStringLiteral("2024/4/1"));
    EXPECT_EQ(stored("me", QStringLiteral("S")).value(QStringLiteral("endDate")).toString(), QStringLiteral("2024/4/2"));
    EXPECT_EQ(stored("me", QStringLiteral("F")).value(QStringLiteral("endDate")).toString(), QStringLiteral("2024/10/29"));
    // A null value means that the variable was not set, and then it has to be removed, because an
    // empty TZ is not the same as none. The body uses no ASSERT of its own, so no failed check
    // returns before the zone is put back.
    if (oldTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTz);
}

class GanttMembers : public GanttStoreTest, public ::testing::WithParamInterface<std::vector<const char *>> {};

// Only one of the two members has the task. Running both orders shows that a missing copy neither
// stops the member after it nor undoes the one before it.
TEST_P(GanttMembers, AMemberWithoutTheCopyIsSkipped)
{
    setMembers(GetParam());
    auto &c = test::freshGantt();
    IssueList issues{makeIssue("T", day(2024, 5, 1), day(2024, 5, 3))};
    seed("me", issues[0]);
    test::chartOf(c, issues);
    select(c, {"T"});
    drag(c, PanType::end, {kDay22});
    waitForWrites();
    EXPECT_EQ(stored("me", QStringLiteral("T")).value(QStringLiteral("endDate")).toString(), QStringLiteral("2024/5/4"));
    EXPECT_FALSE(stored("ann", QStringLiteral("T")).exists);
    // A second way of asking the store, to make sure that the skipped member was not given a new
    // document.
    EXPECT_FALSE(test::runTask(harness.store->exists(taskPath(QStringLiteral("ann"), QStringLiteral("T")))));
    EXPECT_TRUE(errors.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Orders, GanttMembers,
                         ::testing::Values(std::vector<const char *>{"ann", "me"},
                                           std::vector<const char *>{"me", "ann"}));

TEST_F(GanttStoreTest, EveryMembersCopyIsWritten)
{
    setMembers({"me", "ann", "bo"});
    auto &c = test::freshGantt();
    IssueList issues{makeIssue("T", day(2024, 5, 1), day(2024, 5, 3))};
    for (const char *uid : {"me", "ann", "bo"})
        seed(uid, issues[0]);
    test::chartOf(c, issues);
    select(c, {"T"});
    // One day to the left from 1 May crosses into April, so the month in the text has to change as
    // well.
    drag(c, PanType::start, {-kDay22});
    waitForWrites();
    for (const char *uid : {"me", "ann", "bo"})
        EXPECT_EQ(stored(uid, QStringLiteral("T")).value(QStringLiteral("startDate")).toString(),
                  QStringLiteral("2024/4/30"))
            << uid;
}

TEST_F(GanttStoreTest, AFailingCheckStopsAtThatMemberAndSaysSo)
{
    // The slash in the middle uid makes the check for that member fail. With a good member on
    // either side, the test can tell apart what was written before the failure and what was never
    // reached.
    setMembers({"me", "bad/uid", "ann"});
    auto &c = test::freshGantt();
    IssueList issues{makeIssue("T", day(2024, 5, 1), day(2024, 5, 3))};
    seed("me", issues[0]);
    seed("ann", issues[0]);
    test::chartOf(c, issues);
    select(c, {"T"});
    drag(c, PanType::middle, {kDay22});
    // Only the end of the busy state is awaited here, since this test does not count on a reload
    // after the failure.
    ASSERT_TRUE(test::waitUntil([this] { return !anySaving(); }));
    EXPECT_EQ(errors, QStringList{kSomethingWentWrong});
    EXPECT_EQ(stored("me", QStringLiteral("T")).value(QStringLiteral("startDate")).toString(), QStringLiteral("2024/5/2"));
    // This member comes after the failing one, so its copy still holds the old start.
    EXPECT_EQ(stored("ann", QStringLiteral("T")).value(QStringLiteral("startDate")).toString(), QStringLiteral("2024/5/1"));
    // The bar keeps its new dates.
    EXPECT_EQ(issues[0]->startTime, day(2024, 5, 2));
}

TEST_F(GanttStoreTest, TheBarIsBusyUntilItsWriteHasRun)
{
    auto &c = test::freshGantt();
    IssueList issues{makeIssue("T", day(2024, 5, 1), day(2024, 5, 3))};
    seed("me", issues[0]);
    test::chartOf(c, issues);
    select(c, {"T"});
    // What the bar shows at each of its notifications: busy, and with which dates stored.
    QStringList seen;
    issues[0]->observe(&listener, [&] {
        // The local text hides the fixture's method of the same name, so the call needs this.
        // Reading the store at each notification ties the busy flag to what had really been
        // written at that moment.
        const QString stored = this->stored("me", QStringLiteral("T")).value(QStringLiteral("startDate")).toString();
        seen.append(QStringLiteral("%1 %2").arg(issues[0]->saving ? u"busy" : u"idle", stored));
    });
    drag(c, PanType::middle, {kDay22});
    waitForWrites();
    ASSERT_FALSE(seen.isEmpty());
    // Busy together with the old date shows that the flag goes up before the write has reached the
    // store.
    EXPECT_TRUE(seen.contains(QStringLiteral("busy 2024/5/1"))) << qPrintable(seen.join(u", "));
    // The last notification has to come after the write, with the new date already stored.
    EXPECT_EQ(seen.last(), QStringLiteral("idle 2024/5/2"));
    EXPECT_FALSE(issues[0]->saving);
}

TEST_F(GanttStoreTest, ClearingTheSelectionDropsABusyBarAtOnce)
{
    auto &c = test::freshGantt();
    IssueList issues{makeIssue("T", day(2024, 5, 1), day(2024, 5, 3)), makeIssue("U", day(2024, 5, 2), day(2024, 5, 3))};
    seed("me", issues[0]);
    test::chartOf(c, issues);
    select(c, {"T", "U"});
    // Set by hand, so the test does not depend on catching a real write while it runs. U has no
    // stored copy, as nothing is written here.
    issues[0]->saving = true; // its write still running
    c.removeIssueSelection();
    EXPECT_TRUE(c.selectedIssues.isEmpty());
    EXPECT_FALSE(issues[0]->selected);
    EXPECT_FALSE(issues[1]->selected);
    // A drag now moves nothing.
    c.onIssueStartPan(PanType::middle);
    // With nothing selected, pressing on a bar must not even begin a pan.
    EXPECT_FALSE(c.isPanActive());
    // TearDown waits until no bar is busy, and no write will ever clear this flag, so the test has
    // to do it.
    issues[0]->saving = false;
}

} // namespace

// Day arithmetic of the timeline: day lists, distances to the chart's borders,
// the days of a bar on the chart, the chart's range and the month cells.

#include "controllers/gantt_day_scale.h"
#include "gantt_fixture.h"
#include "timeline/chart_header.h"

#include <gtest/gtest.h>

#include <vector>

using namespace velmo;
using velmo::test::makeIssue;

namespace {

QDate day(int y, int m, int d)
{
    return QDate(y, m, d);
}

// A chart over the year 2024: 366 days.
DayScale year2024(int viewRange = 22)
{
    DayScale s;
    s.chartStart = day(2024, 1, 1);
    s.chartEnd = day(2024, 12, 31);
    // The count takes in both borders, so 1 January to 31 December 2024 gives 366, one more than
    // the 365 steps between them. It is a plain field filled from the two dates, so they have to
    // be set first.
    s.total = DayScale::countDaysBetween(s.chartStart, s.chartEnd);
    s.viewRange = viewRange;
    return s;
}

// One row of the day list table. The count includes both a and b. The last day is kept apart from
// b because the two differ when b lies before a: 7 March to 1 March gives a list with 7 March
// alone.
struct DaysCase {
    const char *name;
    QDate a, b;
    int count;
    QDate last;
};

class DaysBetween : public ::testing::TestWithParam<DaysCase> {};

TEST_P(DaysBetween, ListsEveryDayFromAToB)
{
    const DaysCase &c = GetParam();
    const QList<QDate> days = DayScale::daysBetween(c.a, c.b);
    // A wrong size ends the test here, since first() and last() below must not be called on an
    // empty list.
    ASSERT_EQ(days.size(), c.count);
    EXPECT_EQ(DayScale::countDaysBetween(c.a, c.b), c.count);
    EXPECT_EQ(days.first(), c.a);
    EXPECT_EQ(days.last(), c.last);
    // Neighbours are compared from index 1, so a one-day list skips the loop. Together with the
    // checks of both ends this rules out gaps, repeats and days out of order.
    for (qsizetype i = 1; i < days.size(); ++i)
        EXPECT_EQ(days[i - 1].daysTo(days[i]), 1);
}

// The February rows differ only by the leap day: 28 and 29 February and 1 March make 3 in 2024,
// while 2023 gives 2. The clock change rows span 31 March and 27 October 2024, which last 23 and
// 25 hours in much of Europe, so a count made from elapsed hours could come out one day off.
INSTANTIATE_TEST_SUITE_P(
    Table, DaysBetween,
    ::testing::Values(DaysCase{"SameDay", day(2024, 3, 7), day(2024, 3, 7), 1, day(2024, 3, 7)},
                      DaysCase{"EndBeforeStart", day(2024, 3, 7), day(2024, 3, 1), 1, day(2024, 3, 7)},
                      DaysCase{"YearEnd", day(2023, 12, 30), day(2024, 1, 2), 4, day(2024, 1, 2)},
                      DaysCase{"LeapFebruary", day(2024, 2, 28), day(2024, 3, 1), 3, day(2024, 3, 1)},
                      DaysCase{"PlainFebruary", day(2023, 2, 28), day(2023, 3, 1), 2, day(2023, 3, 1)},
                      DaysCase{"SpringClockChange", day(2024, 3, 30), day(2024, 4, 1), 3, day(2024, 4, 1)},
                      DaysCase{"AutumnClockChange", day(2024, 10, 26), day(2024, 10, 28), 3, day(2024, 10, 28)}),
    [](const auto &info) { return std::string(info.param.name); });

// Distances are steps, not inclusive counts, so left and right add up to 365 for a day on the
// chart: 31 January has 30 and 335. Outside the chart the side that was passed stays at 0 and the
// other keeps growing.
struct BorderCase {
    const char *name;
    QDate d;
    int left, right;
};

class Borders : public ::testing::TestWithParam<BorderCase> {};

TEST_P(Borders, CountWholeDaysToEachEnd)
{
    const DayScale s = year2024();
    EXPECT_EQ(s.distanceToLeftBorder(GetParam().d), GetParam().left);
    EXPECT_EQ(s.distanceToRightBorder(GetParam().d), GetParam().right);
    // The x position follows the clamped left distance, so a day before the chart lands on 0 and
    // not on a negative x.
    EXPECT_DOUBLE_EQ(s.x(GetParam().d), GetParam().left * s.dayWidth());
}

// 25 December 2023 lies 7 days before the chart, hence 365 + 7 to the right border. 5 January 2025
// is 366 days to New Year plus 4, hence 370 to the left border.
INSTANTIATE_TEST_SUITE_P(Table, Borders,
                         ::testing::Values(BorderCase{"FirstDay", day(2024, 1, 1), 0, 365},
                                           BorderCase{"BeforeChart", day(2023, 12, 25), 0, 365 + 7},
                                           BorderCase{"EndOfJanuary", day(2024, 1, 31), 30, 335},
                                           BorderCase{"LastDay", day(2024, 12, 31), 365, 0},
                                           BorderCase{"AfterChart", day(2025, 1, 5), 370, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

// The remaining width is a number of days, not pixels. A one-day bar counts 1, and 0 means that
// nothing is left to draw.
struct RemainingCase {
    const char *name;
    QDate start, end;
    int remaining;
};

class RemainingWidth : public ::testing::TestWithParam<RemainingCase> {};

TEST_P(RemainingWidth, GivesTheBarsDaysOnTheChart)
{
    EXPECT_EQ(year2024().remainingWidth(GetParam().start, GetParam().end), GetParam().remaining);
}

// A bar that starts on the chart and is shorter than it keeps its full length even past the end:
// 30 December to 3 January stays 5. A bar that ends before it starts counts as one day, in line
// with the day list. A null start gives 0, and a bar reaching over both ends gives the chart's own
// 366 days.
INSTANTIATE_TEST_SUITE_P(
    Table, RemainingWidth,
    ::testing::Values(
        RemainingCase{"Within", day(2024, 3, 7), day(2024, 3, 9), 3},
        RemainingCase{"OneDay", day(2024, 3, 7), day(2024, 3, 7), 1},
        RemainingCase{"EndBeforeStart", day(2024, 3, 9), day(2024, 3, 7), 1},
        RemainingCase{"PastTheEndButShorterThanTheChart", day(2024, 12, 30), day(2025, 1, 3), 5},
        // Longer than the chart: the chart's days from the start on.
        RemainingCase{"LongerThanTheChart", day(2024, 6, 1), day(2026, 1, 1), 366 - 153},
        RemainingCase{"WhollyBeforeTheChart", day(2023, 11, 1), day(2023, 12, 31), 0},
        RemainingCase{"AcrossTheYearIntoTheChart", day(2023, 12, 30), day(2024, 1, 2), 4 - 3},
        RemainingCase{"EndingOnTheFirstDay", day(2023, 12, 30), day(2024, 1, 1), 0},
        RemainingCase{"CoveringTheWholeChart", day(2023, 12, 1), day(2025, 2, 1), 366},
        RemainingCase{"AfterTheChart", day(2025, 1, 5), day(2025, 1, 6), 0},
        RemainingCase{"NotADate", QDate(), day(2024, 1, 6), 0}),
    [](const auto &info) { return std::string(info.param.name); });

// The expected chart follows from the latest end. It closes 360 days after that day and opens on
// the first of the month that lies 180 days before it. For 30 June 2024 that is 25 June 2025, and
// 2 January 2024 taken back to 1 January.
struct RangeCase {
    const char *name;
    QDate earliestStart;
    QDate latestEnd;
    QDate chartStart, chartEnd;
};

class ChartRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(ChartRange, CoversEveryTaskFromTheLatestEnd)
{
    auto &c = test::freshGantt();
    // A bar without dates plays no part.
    IssueList issues{makeIssue("early", GetParam().earliestStart, GetParam().earliestStart.addDays(1)),
                     makeIssue("latest", GetParam().latestEnd.addDays(-3), GetParam().latestEnd),
                     makeIssue("undated", QDate(), QDate())};
    // The range object works on the controller it is given, so the results are read from c
    // afterwards.
    ChartDateRange range(c);
    IssueList &returned = range.fitToIssues(issues);
    // The list comes back by reference as the very object passed in, which is why addresses are
    // compared here and contents on the next line.
    EXPECT_EQ(&returned, &issues);
    EXPECT_EQ(c.issues, issues);
    EXPECT_EQ(c.chartStart, GetParam().chartStart);
    EXPECT_EQ(c.chartEnd, GetParam().chartEnd);
    // daysTo counts steps, so one is added for the first day. In the MidYear row that is 541 + 1
    // days.
    EXPECT_EQ(c.chartDays.size(), GetParam().chartStart.daysTo(GetParam().chartEnd) + 1);
    EXPECT_EQ(c.chartDays.first(), GetParam().chartStart);
    EXPECT_EQ(c.chartDays.last(), GetParam().chartEnd);
    // Every task has its days on the chart, the earliest one too.
    EXPECT_EQ(c.calculateRemainingWidth(issues[0]->startTime, issues[0]->endTime), 2);
    // This bar starts 3 days before its end, so it covers 4 days, and the early one runs from its
    // start to the day after, which makes 2. Smaller numbers would mean that the chart cuts a bar
    // off.
    EXPECT_EQ(c.calculateRemainingWidth(issues[1]->startTime, issues[1]->endTime), 4);
}

// The month before an earlier start acts like 30 days, not a calendar month: 31 December 2023 goes
// back to 1 December, whereas a calendar month would open the chart in November. In the last two
// rows the borders would fall in 1899 and 2201, so they stop at 1 January 1900 and 31 December
// 2200.
INSTANTIATE_TEST_SUITE_P(
    Table, ChartRange,
    ::testing::Values(
        // An earliest start within the 180 days before the latest end leaves the range as it was.
        RangeCase{"MidYear", day(2024, 5, 5), day(2024, 6, 30), day(2024, 1, 1), day(2025, 6, 25)},
        RangeCase{"JanuaryEnd", day(2023, 12, 5), day(2024, 1, 5), day(2023, 7, 1), day(2024, 12, 30)},
        RangeCase{"DecemberEnd", day(2024, 6, 1), day(2024, 12, 25), day(2024, 6, 1), day(2025, 12, 20)},
        // An earlier start opens the chart on the month a month before it.
        RangeCase{"YearsEarlier", day(2019, 5, 5), day(2024, 6, 30), day(2019, 4, 1), day(2025, 6, 25)},
        RangeCase{"OneDayEarlier", day(2023, 12, 31), day(2024, 6, 30), day(2023, 12, 1), day(2025, 6, 25)},
        // The chart keeps to the years a bar can lie in.
        RangeCase{"FirstYear", day(1900, 1, 1), day(1900, 3, 1), day(1900, 1, 1), day(1901, 2, 24)},
        RangeCase{"LastYear", day(2200, 12, 1), day(2200, 12, 31), day(2200, 7, 1), day(2200, 12, 31)}),
    [](const auto &info) { return std::string(info.param.name); });

// The starts are listed out of order in several rows, so taking the first entry instead of
// searching for the earliest would fail.
struct OpeningCase {
    const char *name;
    std::vector<QDate> starts;
    QDate opening;
};

class ChartOpening : public ::testing::TestWithParam<OpeningCase> {};

TEST_P(ChartOpening, IsTheFirstStartOfTheBulk)
{
    IssueList issues;
    int n = 0;
    for (const QDate &start : GetParam().starts)
        issues.append(makeIssue(std::to_string(n++).c_str(), start, start.addDays(2)));
    EXPECT_EQ(ChartDateRange::openingDay(issues), GetParam().opening);
}

// No bars give a null date. A lone start in 1900 is passed over when the others lie in 2024, but a
// gap of two years still belongs to the bulk, so the start in 2022 opens the chart. A far later
// start changes nothing, as the earliest of the rest is wanted.
INSTANTIATE_TEST_SUITE_P(
    Table, ChartOpening,
    ::testing::Values(OpeningCase{"None", {}, QDate()},
                      OpeningCase{"One", {day(2024, 3, 1)}, day(2024, 3, 1)},
                      OpeningCase{"CloseTogether", {day(2024, 3, 9), day(2024, 3, 1), day(2025, 8, 1)}, day(2024, 3, 1)},
                      OpeningCase{"OneFarBefore", {day(1900, 1, 1), day(2024, 3, 1), day(2024, 3, 5)}, day(2024, 3, 1)},
                      OpeningCase{"OneFarAfter", {day(2100, 1, 1), day(2024, 3, 1), day(2024, 3, 5)}, day(2024, 3, 1)},
                      OpeningCase{"TwoYearsApartStayTogether", {day(2022, 3, 2), day(2024, 3, 1)}, day(2022, 3, 2)}),
    [](const auto &info) { return std::string(info.param.name); });

// The table above registers under its instantiation name as Table/ChartRange, so this plain test
// can share the suite name without using the parameterised fixture.
TEST(ChartRange, StoredDateTextsBecomeDays)
{
    const QVariantMap task{{QStringLiteral("taskID"), QStringLiteral("t1")},
                           {QStringLiteral("taskTitle"), QStringLiteral("Pour the slab")},
                           {QStringLiteral("startDate"), QStringLiteral("2023/12/20")},
                           {QStringLiteral("endDate"), QStringLiteral("2024/1/5")}};
    const IssueRef issue = issueFromTask(Task::fromMap(task), 2);
    EXPECT_EQ(issue->id, QStringLiteral("t1"));
    EXPECT_EQ(issue->title, QStringLiteral("Pour the slab"));
    EXPECT_EQ(issue->number, 2);
    EXPECT_EQ(issue->startTime, day(2023, 12, 20));
    EXPECT_EQ(issue->endTime, day(2024, 1, 5));
    EXPECT_FALSE(issue->selected);
    EXPECT_FALSE(issue->saving);
    EXPECT_EQ(issue->dragOffset, 0);

    // Damaged entries still give an issue, without a bar.
    const IssueRef damaged = issueFromTask(Task::fromMap({{QStringLiteral("startDate"), 20240307}}), 1);
    // The start date is a number instead of a text and the end date is absent. Both must end as
    // missing dates and not as a failure.
    EXPECT_FALSE(damaged->hasDates());
    EXPECT_TRUE(damaged->title.isEmpty());
}

TEST(ChartRange, SameDatesOrderToDoBeforeInProgressBeforeCompleted)
{
    // As text the end date sorts before the start date, because 1 comes before 3. The checks at
    // the end of the test therefore need real dates.
    const QVariantMap task{{QStringLiteral("startDate"), QStringLiteral("2024/3/7")},
                           {QStringLiteral("endDate"), QStringLiteral("2024/12/25")}};
    // Each call changes its own copy of the map, so the three tasks differ in nothing but their
    // id.
    auto withId = [&](const char *id) {
        QVariantMap t = task;
        t.insert(QStringLiteral("taskID"), QString::fromUtf8(id));
        return Task::fromMap(t);
    };
    IssueList issues = issuesFromTasks({withId("todo")}, {withId("doing")}, {withId("done")});
    // The list is turned round first, so that the expected order has to come from the sort and
    // cannot be left over from the way the list was built.
    std::reverse(issues.begin(), issues.end());
    sortIssues(issues);
    ASSERT_EQ(issues.size(), 3);
    EXPECT_EQ(issues[0]->id, QStringLiteral("todo"));
    EXPECT_EQ(issues[1]->id, QStringLiteral("doing"));
    EXPECT_EQ(issues[2]->id, QStringLiteral("done"));
    EXPECT_EQ(issues[0]->startTime, day(2024, 3, 7));
    EXPECT_EQ(issues[0]->endTime, day(2024, 12, 25));
}

// The index counts month cells from the chart's first month: a chart that opens in November 2023
// has November, December and January at 0 to 2 and February at 3.
struct MonthCase {
    const char *name;
    QDate chartStart;
    int februaryIndex;
    int februaryDays;
    const char *februaryLabel;
};

class MonthRow : public ::testing::TestWithParam<MonthCase> {};

TEST_P(MonthRow, CellsStandOverTheirDays)
{
    DayScale s;
    s.chartStart = GetParam().chartStart;
    // A span of 400 days is long enough to hold a full February and the start of March for every
    // row.
    s.chartEnd = s.chartStart.addDays(400);
    s.total = DayScale::countDaysBetween(s.chartStart, s.chartEnd);
    s.viewRange = 22;
    const QList<MonthCell> cells = monthCells(s);
    // The test reads the cell after February too, so the list has to reach at least that far
    // before it is indexed.
    ASSERT_GT(cells.size(), GetParam().februaryIndex + 1);
    const MonthCell &feb = cells[GetParam().februaryIndex];
    const MonthCell &march = cells[GetParam().februaryIndex + 1];
    EXPECT_DOUBLE_EQ(feb.width, GetParam().februaryDays * s.dayWidth());
    EXPECT_EQ(feb.label, QString::fromUtf8(GetParam().februaryLabel));
    // March has to begin exactly where the scale puts 1 March, so a wrong width in any month
    // before it shows up here.
    EXPECT_DOUBLE_EQ(march.x, s.x(QDate(march.month.year(), 3, 1)));
    EXPECT_EQ(cells.first().month, s.chartStart);
    // The cells cover every day; the last may reach past the end.
    EXPECT_GE(cells.last().x + cells.last().width, s.width() - 1e-9);
    // The last cell still has to start inside the chart, so no extra month may be added after the
    // one that holds the final day.
    EXPECT_LT(cells.last().x, s.width());
}

// 2100 is divisible by 100 but not by 400, so its February has 28 days, and its two-digit year is
// 00.
INSTANTIATE_TEST_SUITE_P(Table, MonthRow,
                         ::testing::Values(MonthCase{"January2023", QDate(2023, 1, 1), 1, 28, "FEBRUARY - 23"},
                                           MonthCase{"Leap2024", QDate(2023, 11, 1), 3, 29, "FEBRUARY - 24"},
                                           MonthCase{"Century2100", QDate(2100, 1, 1), 1, 28, "FEBRUARY - 00"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(MonthRow, LabelsNameTheMonthAndTwoDigitYear)
{
    DayScale s;
    s.chartStart = QDate(2024, 3, 1);
    s.chartEnd = QDate(2024, 4, 10);
    s.total = DayScale::countDaysBetween(s.chartStart, s.chartEnd);
    const QList<MonthCell> cells = monthCells(s);
    // The chart ends on 10 April, and the month that is only partly covered still gets its own
    // cell.
    ASSERT_EQ(cells.size(), 2);
    EXPECT_EQ(cells[0].label, QStringLiteral("MARCH - 24"));
    EXPECT_EQ(cells[1].label, QStringLiteral("APRIL - 24"));
}

} // namespace

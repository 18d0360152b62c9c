// One task with a far date never hides the others: dates outside the years
// 1900 to 2200 are unreadable (the row is listed without a bar); readable far
// dates widen the chart, which still opens on the bulk of the tasks at the
// usual zoom and reaches the far bar by scrolling.

#include "constants/gantt_chart_style.h"
#include "controllers/gantt_day_scale.h"
#include "kit/fonts.h"
#include "timeline/elided_titles.h"
#include "timeline/chart_bars.h"
#include "timeline/gantt_chart.h"
#include "timeline/issue_list_view.h"
#include "timeline_screen_fixture.h"

#include <limits>

using namespace velmo;

namespace {

struct FarCase {
    const char *name;
    const char *start;
    const char *end;
    bool readable;
};

class FarDates : public test::TimelineScreenFixture, public ::testing::WithParamInterface<FarCase> {};

TEST_P(FarDates, TheOtherBarsStayInView)
{
    const FarCase &p = GetParam();
    store({test::timelineTask("a", "2024/3/1", "2024/3/5"), test::timelineTask("b", "2024/3/4", "2024/3/12"),
           test::timelineTask("c", "2024/3/10", "2024/3/15", "inProgress"),
           test::timelineTask("far", p.start, p.end, "completed")});
    load();
    Timeline &t = open();
    ASSERT_TRUE(t.showsChart());
    GanttChartController &c = t.controller();
    ASSERT_EQ(c.issues.size(), 4);
    EXPECT_EQ(c.viewRange, 22); // the usual zoom
    ChartBars *bars = t.chart()->bars();
    const double left = c.chartScrollController->offset();
    const double right = left + bars->width();
    for (int row = 0; row < c.issues.size(); ++row) {
        const IssueRef &issue = c.issues.at(row);
        const BarShape &shape = bars->shapes().at(row);
        if (issue->id == QStringLiteral("far")) {
            EXPECT_EQ(issue->hasDates(), p.readable);
            EXPECT_EQ(shape.visible, p.readable);
            continue;
        }
        // Each of the bulk has its bar, in view when the chart opens.
        ASSERT_TRUE(shape.visible) << qPrintable(issue->id);
        EXPECT_GE(issue->remainingWidth.value_or(0), 1) << qPrintable(issue->id);
        EXPECT_LT(shape.rect.left(), right) << qPrintable(issue->id);
        EXPECT_GT(shape.rect.right(), left) << qPrintable(issue->id);
        EXPECT_GT(shape.rect.width(), c.dayWidth() - 1) << qPrintable(issue->id);
    }
    // The far row is listed either way; a readable far bar lies on the chart
    // and a click on its row scrolls to it.
    const IssueRef far = test::byId(c.issues, QStringLiteral("far"));
    const int farRow = static_cast<int>(c.issues.indexOf(far));
    EXPECT_EQ(t.chart()->issueList()->rowTitle(farRow), QStringLiteral("Task far"));
    if (!p.readable)
        return;
    const BarShape &farShape = bars->shapes().at(farRow);
    EXPECT_LE(farShape.rect.right(), c.chartWidth() + 0.5);
    EXPECT_GE(farShape.rect.left(), 0);
    t.chart()->issueList()->activateRow(farRow);
    const double target = std::min(farShape.rect.left(), c.chartScrollController->maxOffset());
    EXPECT_TRUE(test::waitUntil([&] { return std::abs(c.chartScrollController->offset() - target) < 1; }));
    EXPECT_TRUE(far->selected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FarDates,
    ::testing::Values(FarCase{"EndInTheLargestYear", "2024/3/2", "2147483647/1/2", false},
                      FarCase{"YearNinetyNineMillion", "99999999/1/2", "99999999/1/2", false},
                      FarCase{"EndIn2100", "2024/3/3", "2100/1/2", true},
                      FarCase{"WhollyIn2100", "2100/1/1", "2100/1/2", true},
                      FarCase{"WhollyIn1900", "1900/1/1", "1900/1/5", true},
                      FarCase{"LastReadableDay", "2024/3/2", "2200/12/31", true},
                      FarCase{"BeforeTheFirstYear", "1899/12/31", "2024/3/9", false},
                      FarCase{"AfterTheLastYear", "2024/3/2", "2201/1/1", false}),
    [](const auto &info) { return std::string(info.param.name); });

// The chart's day arithmetic holds spans beyond what an int counts.
TEST(FarDays, DayCountsAreSixtyFourBit)
{
    const QDate first(1, 1, 1);
    const QDate last(9999999, 12, 31);
    const qint64 expected = first.daysTo(last) + 1;
    ASSERT_GT(expected, std::numeric_limits<int>::max());
    EXPECT_EQ(DayScale::countDaysBetween(first, last), expected);
    DayScale s;
    s.chartStart = first;
    s.chartEnd = last;
    s.total = expected;
    EXPECT_EQ(s.distanceToLeftBorder(last), expected - 1);
    EXPECT_EQ(s.distanceToRightBorder(first), expected - 1);
    EXPECT_EQ(s.remainingWidth(first, last), expected);
    EXPECT_DOUBLE_EQ(s.width(), static_cast<double>(expected) * s.dayWidth());
}

// A title of any length is cut to its row's width, ending in an ellipsis.
TEST(HugeTitles, AreCutToTheRow)
{
    const QFont font = montserrat(gantt::listTextSize, 600);
    ElidedTitles titles(font);
    const QString &cut = titles.cut(0, QString(1 << 20, u'x'), 200);
    EXPECT_TRUE(cut.endsWith(QChar(0x2026)));
    EXPECT_LE(QFontMetricsF(font).horizontalAdvance(cut), 200);
    EXPECT_EQ(titles.cut(1, QStringLiteral("Short"), 200), QStringLiteral("Short"));
}

} // namespace

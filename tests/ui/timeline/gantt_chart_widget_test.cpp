// The chart on screen: what is drawn is what a press hits, the task list and
// the bars line up, pointer drags move bars, the strip sizes the list, a row
// click scrolls to its task, and the first task starts at the left edge.

#include "constants/gantt_chart_style.h"
#include "gantt_fixture.h"
#include "timeline/chart_bars.h"
#include "timeline/chart_grid.h"
#include "timeline/chart_header.h"
#include "timeline/gantt_chart.h"
#include "timeline/issue_list_view.h"
#include "timeline/list_strip.h"
#include "timeline/row_geometry.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>

using namespace velmo;
using velmo::test::makeIssue;

namespace {

// A window holding the chart, 1600 x 900, laid out and shown.
class ChartOnScreen : public ::testing::Test {
protected:
    // Builds 40 tasks that start three days apart, from 60 days ago to 57 days ahead, and end four
    // to eight days after their start. Task 0 runs from day -60 to -56, task 20 starts today, and
    // task 39 runs from day 57 to 65. There are thus past and current bars, and more chart than
    // fits the view.
    void SetUp() override
    {
        const QDate today = QDate::currentDate();
        for (int i = 0; i < 40; ++i) {
            const QDate start = today.addDays(-60 + 3 * i);
            issues.append(makeIssue(std::to_string(i).c_str(), start, start.addDays(4 + i % 5)));
        }
        test::chartOf(c, issues);
        window.resize(1600, 900);
        chart = new GanttChart(c, c.issues, &window);
        // The window has no layout, so the chart is sized by hand to fill it. Positions in the
        // window and in the chart are therefore the same.
        chart->setGeometry(0, 0, 1600, 900);
        window.show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The chart is deleted before the controller it works with is dropped. Left to its parent
        // window, a member of the fixture, it would go only after TearDown. Deleting it here also
        // takes it off the window's child list, so it is not deleted twice.
        delete chart;
        test::dropGantt();
    }

    // googletest builds a new fixture for each test, so each starts with a fresh controller;
    // scrolling, selection or list width set by one test does not reach the next.
    GanttChartController &c = test::freshGantt();
    IssueList issues;
    QWidget window;
    GanttChart *chart = nullptr;

    ChartBars *bars() const { return chart->bars(); }

    // Sends a mouse event to w for a pointer at this point of the window, the
    // way the window delivers it (w may move while a drag goes on).
    static void sendAt(QWidget *w, QEvent::Type type, QPointF inWindow, Qt::MouseButton button,
                       Qt::MouseButtons buttons)
    {
        const QPointF local = w->mapFrom(w->window(), inWindow);
        QMouseEvent event(type, local, inWindow, w->mapToGlobal(local), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(w, &event);
    }
    static void send(QWidget *w, QEvent::Type type, QPointF pos, Qt::MouseButton button,
                     Qt::MouseButtons buttons)
    {
        sendAt(w, type, w->mapTo(w->window(), pos), button, buttons);
    }
    static void dragFrom(QWidget *w, QPointF from, QPointF to)
    {
        // Both ends are turned into window positions before the press. If the widget moves during
        // the drag, the pointer still follows a straight path in the window. The six moves are
        // even, and the last one lands exactly on the end point, so the release adds no distance.
        const QPointF a = w->mapTo(w->window(), from);
        const QPointF b = w->mapTo(w->window(), to);
        sendAt(w, QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
        const int steps = 6;
        for (int i = 1; i <= steps; ++i)
            sendAt(w, QEvent::MouseMove, a + (b - a) * i / steps, Qt::NoButton, Qt::LeftButton);
        sendAt(w, QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton);
    }
    // Press and release at one point with no move between them, which is what sets a click apart
    // from a drag in these tests.
    static void click(QWidget *w, QPointF at, Qt::MouseButton button = Qt::LeftButton)
    {
        send(w, QEvent::MouseButtonPress, at, button, button);
        send(w, QEvent::MouseButtonRelease, at, button, Qt::NoButton);
    }
    // A row that is on screen with a bar.
    int visibleRow() const
    {
        // Finds the first bar wholly in view, with more than 40 pixels free on its left and right
        // so that tests can press beside it. The top is compared in chart coordinates with the
        // scroll offset, the other sides in widget coordinates. Returns -1 if no bar fits, so the
        // row must be checked before it is used as an index.
        const double top = c.barsScrollController->offset();
        for (int row = 0; row < bars()->shapes().size(); ++row) {
            const BarShape &s = bars()->shapes()[row];
            const QRectF r(bars()->toWidget(s.rect.topLeft()), s.rect.size());
            if (s.visible && r.left() > 40 && r.right() < bars()->width() - 40 && s.rect.top() > top
                && r.bottom() < bars()->height())
                return row;
        }
        return -1;
    }
    // Bar shapes are in chart coordinates, which do not change with scrolling; mouse events and
    // hit tests need widget coordinates, which do.
    QPointF centreOf(const QRectF &chartRect) const { return bars()->toWidget(chartRect.center()); }
};

TEST_F(ChartOnScreen, TheFirstTaskStartsAtTheLeftEdge)
{
    const IssueRef &first = c.issues.first();
    // The offset is the distance of the first start date in days, times the width of a day. The
    // bar's left edge then falls at x = 0 of the bars widget.
    EXPECT_DOUBLE_EQ(c.chartScrollController->offset(), c.calculateDistanceToLeftBorder(first->startTime) * c.dayWidth());
    EXPECT_NEAR(bars()->toWidget(bars()->shapes()[0].rect.topLeft()).x(), 0, 1e-9);
    EXPECT_EQ(bars()->x(), 520);
}

TEST_F(ChartOnScreen, WhatIsDrawnIsWhatAPressHits)
{
    const int row = visibleRow();
    ASSERT_GE(row, 0);
    const BarShape shape = bars()->shapes()[row];
    const IssueRef issue = c.issues[row];
    QImage image(bars()->size(), QImage::Format_ARGB32);
    // Black marks what was not painted. Rendering with DrawChildren alone leaves out the window
    // background, so the black survives wherever no bar is drawn.
    image.fill(Qt::black);
    bars()->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // The handle colour depends on whether the task has started before today, and the row found
    // may be of either kind.
    const QColor handle = issue->startTime < QDate::currentDate() ? gantt::pastHandle : gantt::currentHandle;
    const QPoint inStart = centreOf(shape.startHandle()).toPoint();
    const QPoint inEnd = centreOf(shape.endHandle()).toPoint();
    EXPECT_EQ(image.pixelColor(inStart), handle);
    EXPECT_EQ(bars()->hitTest(inStart).row, row);
    EXPECT_EQ(bars()->hitTest(inStart).part, PanType::start);
    EXPECT_EQ(bars()->hitTest(inEnd).part, PanType::end);
    EXPECT_EQ(bars()->hitTest(centreOf(shape.body())).part, PanType::middle);
    // Just right of the bar: nothing drawn, nothing hit.
    const QPoint outside = (bars()->toWidget(QPointF(shape.rect.right() + 3, shape.rect.center().y()))).toPoint();
    EXPECT_EQ(image.pixelColor(outside), QColor(Qt::black));
    EXPECT_FALSE(bars()->hitTest(outside).part.has_value());
}

// A colour laid over another (the screen's background unless given), as the grid shows it.
QColor overBackground(const QColor &colour, const QColor &below = gantt::screenBackground)
{
    // The expected colour is blended by QPainter itself on a single pixel, so its rounding matches
    // that of the grid; a hand calculation could be off by one. The image has no alpha channel, so
    // the result is opaque.
    QImage pixel(1, 1, QImage::Format_RGB32);
    pixel.fill(below);
    QPainter p(&pixel);
    p.fillRect(QRect(0, 0, 1, 1), colour);
    p.end();
    return pixel.pixelColor(0, 0);
}

// Every day column in view has its colour from the top of the grid to its
// bottom, with its border laid over it at its right edge, also after scrolling sideways by
// part of a day.
TEST_F(ChartOnScreen, TheGridColoursEveryDayColumnDownToTheBottom)
{
    ChartGrid *grid = chart->grid();
    // The shifts add up, because each jump starts from the current offset: the grid is checked at
    // 0, 0.4 and 5.9 day widths from where it began.
    for (double shift : {0.0, 0.4 * c.dayWidth(), 5.5 * c.dayWidth()}) {
        c.chartScrollController->jumpTo(c.chartScrollController->offset() + shift);
        QImage image(grid->size(), QImage::Format_ARGB32);
        image.fill(Qt::black);
        grid->render(&image);
        const DayScale scale = c.scale();
        const double dw = scale.dayWidth();
        const double offset = c.chartScrollController->offset();
        // Narrower columns would bring the centre and the border pixel too close together to be
        // told apart reliably.
        ASSERT_GT(dw, 8);
        int columns = 0;
        // Only columns wholly in view are checked. With an offset of 0.4 day widths, the rounding
        // up gives 1, so day 0, cut off at the left, is skipped. The loop ends at the first column
        // whose right edge reaches the grid's width.
        for (qint64 i = static_cast<qint64>(std::ceil(offset / dw)); (i + 1) * dw - offset < grid->width(); ++i) {
            const QDate day = scale.chartStart.addDays(i);
            // Today's colour takes precedence, so a today that falls on Saturday or Sunday (day 6
            // or 7) is not expected in the weekend colour.
            const QColor fill = day == QDate::currentDate() ? overBackground(gantt::todayColumn)
                                : day.dayOfWeek() >= 6  ? overBackground(gantt::weekendColumn)
                                                        : gantt::screenBackground;
            const int centre = static_cast<int>((i + 0.5) * dw - offset);
            // The border is the last pixel of the column. With days 28 pixels wide and no offset,
            // day 0 has its centre at 14 and its border at 27.
            const int border = qRound((i + 1) * dw - offset - 1);
            for (int y : {0, grid->height() / 2, grid->height() - 1}) {
                EXPECT_EQ(image.pixelColor(centre, y), fill) << day.toString(Qt::ISODate).toStdString() << " y " << y;
                EXPECT_EQ(image.pixelColor(border, y), overBackground(gantt::gridLine, fill))
                    << day.toString(Qt::ISODate).toStdString() << " y " << y;
            }
            ++columns;
        }
        // Keeps the test from passing without having compared anything, should the loop find no
        // columns.
        EXPECT_GT(columns, 10);
    }
}

TEST_F(ChartOnScreen, ListRowsAndBarsLineUpWhenScrolled)
{
    // Only the bars are scrolled; the list has to follow to the same offset by itself.
    c.barsScrollController->jumpTo(123);
    EXPECT_DOUBLE_EQ(c.listScrollController->offset(), 123);
    for (int y = 0; y < 700; y += 7) {
        const QPoint inBars(10, y);
        // The same screen height is taken through the window into the list's coordinates, so the
        // comparison holds even though the two widgets have different origins. At y = 0 the chart
        // position is 123, and both sides must name the row there.
        const QPoint inList = chart->issueList()->mapFrom(&window, bars()->mapTo(&window, inBars));
        const double chartY = y + c.barsScrollController->offset();
        EXPECT_EQ(chart->issueList()->rowAt(inList), RowGeometry::slotAt(chartY, static_cast<int>(c.issues.size())))
            << "y " << y;
    }
}

TEST_F(ChartOnScreen, DraggingAStartHandleMovesTheStart)
{
    const int row = visibleRow();
    ASSERT_GE(row, 0);
    const IssueRef issue = c.issues[row];
    const QDate start = issue->startTime;
    // The bar is selected first, and its shape is read again afterwards so that the handle
    // position is the one now on screen.
    click(bars(), centreOf(bars()->shapes()[row].body()));
    ASSERT_TRUE(issue->selected);
    const QPointF from = centreOf(bars()->shapes()[row].startHandle());
    dragFrom(bars(), from, from + QPointF(28, 0));
    // A drag of 28 pixels is expected to come out as exactly one day. The release must also end
    // the pan and keep the selection.
    EXPECT_EQ(issue->startTime, start.addDays(1));
    EXPECT_TRUE(issue->selected);
    EXPECT_FALSE(c.isPanActive());
}

TEST_F(ChartOnScreen, DraggingABodyMovesEverySelectedBar)
{
    const int row = visibleRow();
    ASSERT_GE(row, 0);
    const IssueRef a = c.issues[row];
    const IssueRef b = c.issues[row + 1];
    // The dates are copied because the drag changes the issues themselves; a and b would show only
    // the new ones.
    const std::pair<QDate, QDate> aDates{a->startTime, a->endTime}, bDates{b->startTime, b->endTime};
    // With the second modifier held, selecting b adds it to a instead of replacing it. The
    // modifier is released before the drag, which should be a plain one.
    c.setModifierKeys(false, true, false);
    c.issueSelect(a, c.issues);
    c.issueSelect(b, c.issues);
    c.setModifierKeys(false, false, false);
    // The press may land on any bar: the selected ones move.
    const QPointF from = centreOf(bars()->shapes()[row].body());
    dragFrom(bars(), from, from - QPointF(2 * c.dayWidth(), 0));
    // Two day widths to the left take two days off the start and the end of both tasks, so their
    // lengths stay the same.
    EXPECT_EQ(a->startTime, aDates.first.addDays(-2));
    EXPECT_EQ(a->endTime, aDates.second.addDays(-2));
    EXPECT_EQ(b->startTime, bDates.first.addDays(-2));
    EXPECT_EQ(b->endTime, bDates.second.addDays(-2));
}

TEST_F(ChartOnScreen, ClicksSelectAndClear)
{
    const int row = visibleRow();
    ASSERT_GE(row, 0);
    const IssueRef issue = c.issues[row];
    // Right button on an unselected bar selects it; on a selected one it does nothing.
    click(bars(), centreOf(bars()->shapes()[row].body()), Qt::RightButton);
    EXPECT_TRUE(issue->selected);
    click(bars(), centreOf(bars()->shapes()[row].body()), Qt::RightButton);
    EXPECT_TRUE(issue->selected);
    // A click beside the bars clears the selection.
    click(bars(), bars()->toWidget(QPointF(bars()->shapes()[row].rect.right() + 30, bars()->shapes()[row].rect.center().y())));
    EXPECT_FALSE(issue->selected);
    EXPECT_TRUE(c.selectedIssues.isEmpty());
    // So does a click on the header; a drag on it scrolls and keeps the selection.
    click(bars(), centreOf(bars()->shapes()[row].body()));
    ASSERT_TRUE(issue->selected);
    QWidget *header = chart->header();
    const double before = c.chartScrollController->offset();
    dragFrom(header, QPointF(400, 40), QPointF(300, 40));
    // The content follows the pointer: dragging 100 pixels to the left raises the offset by 100.
    // Only the click without movement that comes next clears the selection.
    EXPECT_NEAR(c.chartScrollController->offset(), before + 100, 1e-9);
    EXPECT_TRUE(issue->selected);
    click(header, QPointF(400, 40));
    EXPECT_FALSE(issue->selected);
}

TEST_F(ChartOnScreen, DraggingTheEmptyChartScrollsIt)
{
    const double before = c.chartScrollController->offset();
    const int row = visibleRow();
    // A press beside a bar, in the same row, takes hold of the chart and not of a task, so the
    // drag scrolls sideways by the full 200 pixels.
    const QPointF empty = bars()->toWidget(QPointF(bars()->shapes()[row].rect.right() + 30, bars()->shapes()[row].rect.center().y()));
    dragFrom(bars(), empty, empty - QPointF(200, 0));
    EXPECT_NEAR(c.chartScrollController->offset(), before + 200, 1e-9);
}

TEST_F(ChartOnScreen, AltWheelOverTheBarsZooms)
{
    // The controller keeps its own record of the modifier keys, so Alt is set there as well as in
    // the events, and is cleared again at the end.
    c.setModifierKeys(true, false, false);
    const QPointF at(300, 200);
    QWheelEvent down(at, bars()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::AltModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(bars(), &down);
    EXPECT_EQ(c.viewRange, 23);
    // Alt turns the wheel sideways on some systems.
    QWheelEvent up(at, bars()->mapToGlobal(at), QPoint(), QPoint(120, 0), Qt::NoButton, Qt::AltModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(bars(), &up);
    EXPECT_EQ(c.viewRange, 22);
    c.setModifierKeys(false, false, false);
    // After zooming, the bars must have been laid out anew for the current day width, not left at
    // their old size.
    EXPECT_NEAR(bars()->shapes()[0].rect.width(), c.issues[0]->remainingWidth.value() * c.dayWidth(), 1e-6);
}

TEST_F(ChartOnScreen, ARowClickScrollsToItsTaskAndSelectsIt)
{
    // With the list at the top, a row's position in the list is the header band plus its row top;
    // the extra 10 pixels put the click inside the row.
    c.barsScrollController->jumpTo(0);
    const int row = 20;
    const IssueRef issue = c.issues[row];
    IssueListView *list = chart->issueList();
    click(list, QPointF(100, gantt::headerBand + RowGeometry::rowTop(row) + 10));
    EXPECT_TRUE(issue->selected);
    const double target = c.calculateDistanceToLeftBorder(issue->startTime) * c.dayWidth();
    // The selection is immediate but the scrolling is animated, so the offset is compared only
    // once the animation has ended, within half a pixel.
    EXPECT_TRUE(test::waitUntil([&] { return !c.chartScrollController->isAnimating(); }, 2000));
    EXPECT_NEAR(c.chartScrollController->offset(), target, 0.5);
}

TEST_F(ChartOnScreen, TheTaskListIsAListOfPressableRows)
{
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(chart->issueList());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->childCount(), c.issues.size());
    QAccessibleInterface *row = list->child(3);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->role(), QAccessible::ListItem);
    EXPECT_EQ(row->text(QAccessible::Name), c.issues[3]->title);
    // Looking the child up by index and asking for its index must agree, since assistive tools
    // move through the list both ways.
    EXPECT_EQ(list->indexOfChild(row), 3);
    EXPECT_FALSE(row->state().selected);
    ASSERT_NE(row->actionInterface(), nullptr);
    // The press action has to do what a click on the row does. The same row object is asked again
    // afterwards, so its state must be read live and not be fixed when it is created.
    row->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(c.issues[3]->selected);
    EXPECT_TRUE(row->state().selected);
}

// One strip drag: toX is where the pointer ends, as an x in the window, and width is the list
// width expected then. The name becomes part of the test's name, so it may hold only letters,
// digits and underscores.
struct StripCase {
    const char *name;
    double toX;
    double width;
};

// ChartOnScreen is already a googletest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class StripDrag : public ChartOnScreen, public ::testing::WithParamInterface<StripCase> {};

TEST_P(StripDrag, SetsTheListWidth)
{
    QWidget *button = chart->strip()->expandButton();
    const QPointF from(10, 10);
    // The goal is given in window coordinates and turned into the button's, because dragFrom
    // expects positions in the widget it presses. It maps them back before the button starts to
    // move.
    const QPointF to = button->mapFrom(&window, QPointF(GetParam().toX, 400));
    dragFrom(button, from, to);
    EXPECT_DOUBLE_EQ(c.issuesListWidth(), GetParam().width);
    EXPECT_EQ(chart->bars()->x(), std::lround(GetParam().width));
}

// The width follows the pointer but stays within 20 and the chart's 1600: 300 is kept, 2500
// becomes 1600 and -80 becomes 20.
INSTANTIATE_TEST_SUITE_P(Table, StripDrag,
                         ::testing::Values(StripCase{"Inside", 300, 300}, StripCase{"PastTheRightEdge", 2500, 1600},
                                           StripCase{"PastTheLeftEdge", -80, 20}),
                         [](const auto &info) { return std::string(info.param.name); });

// The buttons that take drags also work by click. Collapsing goes to the minimum of 20 and hides
// the list altogether; expanding goes from there straight to the full 1600, not back to the
// earlier width.
TEST_F(ChartOnScreen, StripButtonsCollapseAndWiden)
{
    click(chart->strip()->collapseButton(), QPointF(5, 5));
    EXPECT_DOUBLE_EQ(c.issuesListWidth(), 20);
    EXPECT_FALSE(chart->issueList()->isVisible());
    click(chart->strip()->expandButton(), QPointF(5, 5));
    EXPECT_DOUBLE_EQ(c.issuesListWidth(), 1600);
}

} // namespace

/*
 * Holds the state of the timeline: its date range and zoom, the selected bars, and the drag that
 * moves or resizes them. A drag runs from onIssueStartPan through one of the three update methods
 * to onIssueEndPan or onIssuePanCancel. Updates change only each bar's dragOffset in pixels; the
 * end turns it into whole days, changes the dates and starts one write per moved bar. The drag
 * flags and m_pendingDateWrites are tracked so that settled can be emitted when a drag or a write
 * ends. Pixels and days are converted through the DayScale that scale() builds from the current
 * range and zoom.
 */
#include "controllers/gantt_chart_controller.h"

#include "controllers/chart_date_range.h"
#include "controllers/project_controller.h"
#include "services/snack_bars.h"
#include "state/service_locator.h"

#include <algorithm>
#include <cmath>

namespace velmo {

// ChartDateRange only stores the reference it gets here, so passing the unfinished controller is
// harmless, but the range object must not be used after the controller is gone.
GanttChartController::GanttChartController(QObject *parent)
    : Controller(parent), dateRange(std::make_shared<ChartDateRange>(*this))
{
    // Bars and list take their positions from one scroll group, while the chart's own position
    // stands apart from it.
    barsScrollController = scrollGroup.makePosition();
    listScrollController = scrollGroup.makePosition();
    chartScrollController = std::make_shared<ScrollPosition>();
}

GanttChartController::~GanttChartController()
{
    // The bars may outlive the screen (a write still holds one): none stays selected.
    for (const IssueRef &issue : std::as_const(selectedIssues))
        issue->selected = false;
}

void GanttChartController::setIssuesListWidth(double width)
{
    m_issuesListWidth = width;
    notifyObservers();
}

DayScale GanttChartController::scale() const
{
    DayScale s;
    s.chartStart = chartStart;
    s.chartEnd = chartEnd;
    s.total = chartDays.size();
    // Held at 1 or more, whatever viewRange was set to, so the scale does not have to deal with a
    // range of no days.
    s.viewRange = std::max(1, viewRange);
    return s;
}

void GanttChartController::initialize()
{
    barsScrollController = scrollGroup.makePosition();
    listScrollController = scrollGroup.makePosition();
    // This position starts without the chart's width. A setChartRange after initialize supplies
    // it; an earlier one reached only the position replaced here.
    chartScrollController = std::make_shared<ScrollPosition>();
    // Whatever an earlier opening left behind belongs to bars that are gone.
    for (const IssueRef &issue : std::as_const(selectedIssues))
        issue->selected = false;
    selectedIssues.clear();
    for (const IssueRef &issue : std::as_const(issues))
        issue->dragOffset = 0;
    isPanStartActive = isPanMiddleActive = isPanEndActive = false;
    panStartX = 0;
    altPressed = shiftPressed = controlPressed = false;
}

void GanttChartController::setChartRange(const QDate &start, const QDate &end)
{
    chartStart = start;
    chartEnd = end;
    // The days are counted before the width is asked for, because scale() takes its total from
    // chartDays.
    chartDays = calculateNumberOfDaysBetween(start, end);
    if (chartScrollController)
        chartScrollController->setContentExtent(chartWidth());
}

QList<QDate> GanttChartController::calculateNumberOfDaysBetween(const QDate &from, const QDate &to) const
{
    return DayScale::daysBetween(from, to);
}

qint64 GanttChartController::calculateDistanceToLeftBorder(const QDate &d) const
{
    return scale().distanceToLeftBorder(d);
}

qint64 GanttChartController::calculateDistanceToRightBorder(const QDate &d) const
{
    return scale().distanceToRightBorder(d);
}

qint64 GanttChartController::calculateRemainingWidth(const QDate &start, const QDate &end) const
{
    return scale().remainingWidth(start, end);
}

// ----- selection -----

void GanttChartController::issueSelect(const IssueRef &issue, const IssueList &all)
{
    if (!issue)
        return;
    // A plain click on an unselected bar starts a new selection; with shift held, the others stay.
    if (!shiftPressed && !issue->selected)
        removeIssueSelection();

    // Shift and control together select the run from the last selected bar to this one, in either
    // direction. With the last at index 2 and a click on 5, bars 3, 4 and 5 are added; a click on
    // 0 adds 1, then 0. Bars already selected are passed over, so none enters the list twice.
    if (shiftPressed && controlPressed) {
        qsizetype anchor = selectedIssues.isEmpty() ? 0 : all.indexOf(selectedIssues.last());
        const qsizetype target = all.indexOf(issue);
        if (target < 0)
            return;
        // The last selected bar may not be in the given list; the run then starts at the first
        // bar, as it does with no selection.
        if (anchor < 0)
            anchor = 0;
        const qsizetype step = target >= anchor ? 1 : -1;
        for (qsizetype i = anchor;; i += step) {
            const IssueRef &met = all.at(i);
            if (!met->selected) {
                selectedIssues.append(met);
                met->selected = true;
                met->notify();
            }
            if (i == target)
                break;
        }
        return;
    }

    // Toggling a selected bar off clears the whole selection, which also takes the bar itself out
    // of the list.
    issue->toggleSelect();
    if (issue->selected)
        selectedIssues.append(issue);
    else
        removeIssueSelection();
}

void GanttChartController::removeIssueSelection()
{
    // A bar whose dates are being written may leave the selection at once: its
    // write holds its own copy of the dates.
    const IssueList leaving = std::exchange(selectedIssues, {});
    for (const IssueRef &issue : leaving) {
        if (issue->selected) {
            issue->selected = false;
            issue->notify();
        }
    }
}

// ----- dragging -----

void GanttChartController::onIssueStartPan(PanType kind)
{
    const double scroll = chartScrollController ? chartScrollController->offset() : 0.0;
    // Each bar remembers the scroll offset at the start, so that scrolling during the drag counts
    // as movement: a pointer moved by 30 over a chart scrolled by 50 gives a delta of 80.
    for (const IssueRef &issue : std::as_const(selectedIssues))
        issue->scrollAtDragStart = scroll;
    if (selectedIssues.isEmpty())
        return;
    isPanStartActive = kind == PanType::start;
    isPanMiddleActive = kind == PanType::middle;
    isPanEndActive = kind == PanType::end;
    notifyObservers();
}

void GanttChartController::onIssueStartUpdate(double x)
{
    const DayScale s = scale();
    const double dw = s.dayWidth();
    const double scroll = chartScrollController ? chartScrollController->offset() : 0.0;
    const IssueList moving = selectedIssues;
    for (const IssueRef &issue : moving) {
        if (!issue->hasDates())
            continue;
        const double delta = (x - panStartX) + (scroll - issue->scrollAtDragStart);
        const double w = static_cast<double>(s.remainingWidth(issue->startTime, issue->endTime));
        issue->remainingWidth = static_cast<qint64>(w);
        const double dL = static_cast<double>(s.distanceToLeftBorder(issue->startTime));
        // The bar keeps at least one day. At 5 days of 20 pixels each, a delta of 90 would leave
        // 10 pixels, so the offset is held at 4 days, or 80.
        if (w * dw - delta < dw) {
            issue->dragOffset = (w - 1) * dw;
            issue->notify();
            continue;
        }
        // A start that would reach the chart's left border is not taken, and this bar keeps its
        // last offset.
        if (dL * dw + delta <= 0)
            return;
        issue->dragOffset = delta;
        issue->notify();
    }
}

void GanttChartController::onIssueEndUpdate(double x)
{
    const DayScale s = scale();
    const double dw = s.dayWidth();
    const double scroll = chartScrollController ? chartScrollController->offset() : 0.0;
    const IssueList moving = selectedIssues;
    for (const IssueRef &issue : moving) {
        if (!issue->hasDates())
            continue;
        const double delta = (x - panStartX) + (scroll - issue->scrollAtDragStart);
        const double w = static_cast<double>(s.remainingWidth(issue->startTime, issue->endTime));
        issue->remainingWidth = static_cast<qint64>(w);
        const double dR = static_cast<double>(s.distanceToRightBorder(issue->endTime));
        // The mirror of the start's limit: pulling the end left stops one day after the start, at
        // -80 for 5 days of 20 pixels.
        if (w * dw + delta < dw) {
            issue->dragOffset = -(w - 1) * dw;
            issue->notify();
            continue;
        }
        if (dR * dw - delta <= 0)
            return;
        issue->dragOffset = delta;
        issue->notify();
    }
}

void GanttChartController::onIssueDateUpdate(double x)
{
    const DayScale s = scale();
    const double dw = s.dayWidth();
    const double width = s.width();
    const double scroll = chartScrollController ? chartScrollController->offset() : 0.0;
    const IssueList moving = selectedIssues;
    for (const IssueRef &issue : moving) {
        if (!issue->hasDates())
            continue;
        const double delta = (x - panStartX) + (scroll - issue->scrollAtDragStart);
        issue->remainingWidth = s.remainingWidth(issue->startTime, issue->endTime);
        const double dL = static_cast<double>(s.distanceToLeftBorder(issue->startTime));
        const double dR = static_cast<double>(s.distanceToRightBorder(issue->endTime));
        // A moved bar keeps its length, so there is no shortest width to hold, only the borders:
        // its start must stay inside the chart and its end must not reach the right border.
        if (dL * dw + delta <= 0 || dL * dw + delta >= width || dR * dw - delta <= 0)
            return;
        issue->dragOffset = delta;
        issue->notify();
    }
}

void GanttChartController::onIssueEndPan(PanType kind)
{
    const double dw = dayWidth();
    // Works on a copy, since notifying a bar may lead to a change of the selection.
    const IssueList moving = selectedIssues;
    for (const IssueRef &issue : moving) {
        // Whole days, halves away from zero.
        const qint64 days = static_cast<qint64>(std::round(std::abs(issue->dragOffset / dw)));
        // A drag that rounds to no days snaps back without a write, and so does a bar without
        // dates.
        if (days == 0 || !issue->hasDates()) {
            issue->dragOffset = 0;
            issue->notify();
            continue;
        }
        // Puts the direction back on the rounded count: at 20 pixels a day, an offset of -45 is
        // 2.25 days, rounds to 2 and gives -2.
        const qint64 shift = issue->dragOffset > dw / 2 ? days : (issue->dragOffset < -dw / 2 ? -days : 0);
        if (kind == PanType::start || kind == PanType::middle)
            issue->startTime = issue->startTime.addDays(shift);
        if (kind == PanType::end || kind == PanType::middle)
            issue->endTime = issue->endTime.addDays(shift);
        issue->saving = true;
        // Cleared together with the change of dates, before the notification; otherwise the bar
        // would be drawn shifted twice.
        issue->dragOffset = 0;
        issue->notify();
        // Not waited for: the bar shows its busy state until the write has run.
        ++m_pendingDateWrites;
        writeDates(this, issue);
    }
    resetDragState();
    notifyObservers();
}

void GanttChartController::onIssuePanCancel()
{
    // The dates were not touched during the drag, so dropping the offsets restores the bars and
    // nothing needs writing.
    for (const IssueRef &issue : std::as_const(selectedIssues)) {
        issue->dragOffset = 0;
        issue->notify();
    }
    resetDragState();
    notifyObservers();
}

void GanttChartController::moveSelectedIssuesByDays(PanType kind, int days)
{
    // Refused during a drag, whose start position and offsets this would overwrite.
    if (days == 0 || selectedIssues.isEmpty() || isPanActive())
        return;
    onIssueStartPan(kind);
    panStartX = 0;
    // Plays a whole drag in one go, so the same limits and writes apply. With panStartX at 0 and
    // no scrolling in between, the delta is exactly this distance: 2 days at 20 pixels give 40,
    // which the end rounds back to 2.
    const double x = days * dayWidth();
    switch (kind) {
    case PanType::start:
        onIssueStartUpdate(x);
        break;
    case PanType::middle:
        onIssueDateUpdate(x);
        break;
    case PanType::end:
        onIssueEndUpdate(x);
        break;
    }
    onIssueEndPan(kind);
}

void GanttChartController::resetDragState()
{
    // Remembered before the flags are cleared, so that settled is emitted here only when a drag
    // really ended.
    const bool wasActive = isPanActive();
    isPanStartActive = isPanMiddleActive = isPanEndActive = false;
    if (wasActive && isSettled())
        Q_EMIT settled();
}

// The bar is held by its own reference and the controller only by a QPointer, so the screen may
// close during the write: the bar still loses its busy state, and the count is skipped.
QCoro::Task<> GanttChartController::writeDates(QPointer<GanttChartController> self, IssueRef issue)
{
    if (auto projects = find<ProjectController>()) {
        co_await projects->updateTaskDateFromGanttChart(issue->endTime, issue->startTime, issue->id);
    } else {
        showErrorSnackBar(kSomethingWentWrong);
    }
    issue->saving = false;
    issue->notify();
    if (self)
        self->dateWriteFinished();
}

void GanttChartController::dateWriteFinished()
{
    --m_pendingDateWrites;
    if (isSettled())
        Q_EMIT settled();
}

// ----- keys and zoom -----

void GanttChartController::setModifierKeys(bool alt, bool shift, bool control)
{
    altPressed = alt;
    shiftPressed = shift;
    controlPressed = control;
    notifyObservers();
}

void GanttChartController::zoomTo(int newRange, double shiftDays)
{
    const DayScale before = scale();
    const double oldWidth = before.width();
    const double offset = chartScrollController ? chartScrollController->offset() : 0.0;
    // The scroll position is kept as a share of the width. An offset of 2500 in 10000 is 25
    // percent, which becomes 2000 when the new width is 8000, plus the shift in days.
    const double p = oldWidth > 0 ? offset * 100.0 / oldWidth : 0.0;
    viewRange = std::max(1, newRange);
    const DayScale after = scale();
    if (chartScrollController) {
        // The new width is set before the jump, so that the target is measured against the zoomed
        // chart and not the old one.
        chartScrollController->setContentExtent(after.width());
        chartScrollController->jumpTo(after.width() * p / 100.0 + shiftDays * after.dayWidth());
    }
    if (barsScrollController && listScrollController)
        listScrollController->jumpTo(barsScrollController->offset());
    notifyObservers();
}

void GanttChartController::onZoomWheel(int step)
{
    if (!altPressed || step == 0)
        return;
    const int s = step > 0 ? 1 : -1;
    // At a range of one day, only a step that widens the range is let through.
    if (viewRange < 2 && s != 1)
        return;
    // One wheel event changes the range by a single day, however large its step, and moves the
    // view half a day: back when widening, forward when narrowing.
    zoomTo(viewRange + s, s >= 0 ? -0.5 : 0.5);
}

void GanttChartController::onZoomGestureStart()
{
    // The factor of a gesture is applied to this range, not to the one the previous update left,
    // so the updates do not multiply up: from 30, a factor of 1.5 gives 20 and then 2 gives 15.
    zoomAtGestureStart = viewRange;
}

void GanttChartController::onZoomGestureUpdate(double scaleFactor)
{
    if (scaleFactor <= 0)
        return;
    if (viewRange < 2 && scaleFactor >= 1)
        return;
    // A factor that would bring the range below one day is held at 1.
    zoomTo(static_cast<int>(std::trunc(zoomAtGestureStart / scaleFactor)), 0);
}

} // namespace velmo

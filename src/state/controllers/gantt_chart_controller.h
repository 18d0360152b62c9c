#pragma once

#include "controllers/gantt_day_scale.h"
#include "controllers/gantt_scroll.h"
#include "models/issue.h"
#include "state/controller.h"

#include <QCoroTask>
#include <QDate>
#include <QPointer>

#include <memory>

namespace velmo {

class ChartDateRange;

// Which part of a bar a drag holds.
enum class PanType { start, middle, end };

// The timeline's state beyond one drawing: the chart's range and zoom, the bars,
// the selection, the drag in progress, the modifier keys and the scroll
// positions that tie the chart's parts together. Each timeline screen owns one
// and frees it with itself. notifyObservers() redraws the chart; Issue::notify()
// one bar.
class GanttChartController : public Controller {
    Q_OBJECT
public:
    explicit GanttChartController(QObject *parent = nullptr);
    ~GanttChartController() override;

    // Width of the task-list column; the setter notifies.
    double issuesListWidth() const { return m_issuesListWidth; }
    void setIssuesListWidth(double width);

    // Days that fit in 1200 px; never below 1.
    int viewRange = 22;
    // viewRange when a pinch began.
    int zoomAtGestureStart = 0;
    QDate chartStart;
    QDate chartEnd;
    // Every day of the chart, chartStart .. chartEnd.
    QList<QDate> chartDays;
    // Every bar of the open timeline, in the chart's order.
    IssueList issues;
    // The selected bars in the order they were selected.
    IssueList selectedIssues;
    bool isPanStartActive = false;
    bool isPanMiddleActive = false;
    bool isPanEndActive = false;
    // Pointer x (window coordinates) where the current drag began.
    double panStartX = 0;
    bool altPressed = false;
    bool shiftPressed = false;
    bool controlPressed = false;
    // Keeps the vertical offsets of the bars list and the task list equal.
    ScrollGroup scrollGroup;
    std::shared_ptr<ScrollPosition> barsScrollController;
    std::shared_ptr<ScrollPosition> listScrollController;
    // Horizontal: header, grid and bars scroll sideways as one.
    std::shared_ptr<ScrollPosition> chartScrollController;
    // Fits the chart's range to the bars; bound to this controller.
    std::shared_ptr<ChartDateRange> dateRange;

    // The grid of days as it stands now.
    DayScale scale() const;
    double dayWidth() const { return scale().dayWidth(); }
    // total * dayWidth.
    double chartWidth() const { return scale().width(); }
    bool isPanActive() const { return isPanStartActive || isPanMiddleActive || isPanEndActive; }

    // Back to the state of a new opening: new scroll positions, and nothing
    // left over (selection, drag, modifier keys); zoom and list width stay.
    void initialize();
    // Sets the list width without notifying (the screen lays itself out next).
    void fitIssuesListWidth(double width) { m_issuesListWidth = width; }
    // Dates being written after a drag.
    int pendingDateWrites() const { return m_pendingDateWrites; }
    // Neither a drag nor a date write in progress: the bars may be rebuilt.
    bool isSettled() const { return !isPanActive() && m_pendingDateWrites == 0; }
    // Sets the chart's range from the bars (see ChartDateRange::fitToIssues).
    void setChartRange(const QDate &start, const QDate &end);

    QList<QDate> calculateNumberOfDaysBetween(const QDate &from, const QDate &to) const;
    qint64 calculateDistanceToLeftBorder(const QDate &d) const;
    qint64 calculateDistanceToRightBorder(const QDate &d) const;
    qint64 calculateRemainingWidth(const QDate &start, const QDate &end) const;

    // A click (or a right-button press) on a bar or a click on a task-list row.
    void issueSelect(const IssueRef &issue, const IssueList &all);
    void removeIssueSelection();

    // Pointer pressed on a bar part.
    void onIssueStartPan(PanType kind);
    // Pointer moved during a drag of a start handle, an end handle, a bar body
    // (x in window coordinates).
    void onIssueStartUpdate(double x);
    void onIssueEndUpdate(double x);
    void onIssueDateUpdate(double x);
    // Pointer released after a drag: whole days are committed and written.
    void onIssueEndPan(PanType kind);
    // Pointer released without a drag.
    void onIssuePanCancel();
    // The keyboard's drag: moves the selected bars (kind middle) or their ends
    // (kind end) by whole days, through the same steps, limits and writes as a
    // pointer dragging the bar days * dayWidth to the side. Does nothing while
    // a pointer drag is under way.
    void moveSelectedIssuesByDays(PanType kind, int days);

    // The modifier state a key event on the timeline screen reported; all
    // released when the window loses the keyboard.
    void setModifierKeys(bool alt, bool shift, bool control);

    // One Alt + wheel step: +1 scrolls down (more days), -1 up (fewer days).
    void onZoomWheel(int step);
    void onZoomGestureStart();
    void onZoomGestureUpdate(double scaleFactor);

Q_SIGNALS:
    // isSettled() became true: the drag ended or the last date write finished.
    void settled();

private:
    void resetDragState();
    // Zooms to newRange keeping the relative scroll position; shift is added to the new offset.
    void zoomTo(int newRange, double shiftDays);
    // The controller may be gone (the screen closed) when the write finishes.
    static QCoro::Task<> writeDates(QPointer<GanttChartController> self, IssueRef issue);
    void dateWriteFinished();

    double m_issuesListWidth = 520;
    int m_pendingDateWrites = 0;
};

} // namespace velmo

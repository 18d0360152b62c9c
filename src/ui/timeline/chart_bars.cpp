/*
 * Paints the bars of the chart and turns mouse, keyboard, wheel and pinch input into scrolling or
 * calls on the controller. setIssues takes a list and rebuilds what is indexed by row; relayout
 * then computes a shape for each row in chart coordinates. Painting subtracts the scroll offsets
 * and hit-testing adds them, so a scroll needs a repaint but no new layout. The issue list, the
 * shapes and the row lookup must stay in step, because one row number indexes them all.
 */
#include "timeline/chart_bars.h"

#include "constants/gantt_chart_style.h"
#include "kit/fonts.h"
#include "timeline/chart_accessible.h"
#include "timeline/row_geometry.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QGestureEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPinchGesture>
#include <QWheelEvent>

#include <cmath>
#include <numbers>

namespace velmo {

namespace {

// A circle of fading dots, one turn per busy cycle (the look of the busy indicator).
void paintBusyDots(QPainter &p, const QPointF &centre, double radius, int phase)
{
    const double dot = std::max(1.0, radius / 4);
    p.save();
    p.setPen(Qt::NoPen);
    const int steps = gantt::busyCycleMs / gantt::busyFrameMs;
    // The remainder lets the phase grow without limit: after a full cycle of steps the angle is
    // back at its start.
    const double turn = 2 * std::numbers::pi * (phase % steps) / steps;
    for (int i = 0; i < gantt::busyDotCount; ++i) {
        const double angle = turn + 2 * std::numbers::pi * i / gantt::busyDotCount;
        QColor c = gantt::busyDots;
        // Opacity rises from 0.25 at the first dot to 1 at the last, which leads the turn, so the
        // others look like its trail.
        c.setAlphaF(0.25 + 0.75 * i / (gantt::busyDotCount - 1));
        p.setBrush(c);
        // Centres lie one dot radius inside the circle, so the dots' outer edges just reach it.
        p.drawEllipse(centre + QPointF(std::cos(angle), std::sin(angle)) * (radius - dot), dot, dot);
    }
    p.restore();
}

} // namespace

ChartBars::ChartBars(const IssueList &issues, GanttChartController &controller, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_hScroll(controller.chartScrollController),
      m_vScroll(controller.barsScrollController), m_font(montserrat(gantt::barTextSize, 600)), m_titles(m_font)
{
    // A static initialiser runs once per process, so further ChartBars don't install the factory
    // again.
    static const bool accessible = [] {
        QAccessible::installFactory(&chartAccessibleFactory);
        return true;
    }();
    Q_UNUSED(accessible);
    setMouseTracking(true);
    // The keyboard scrolls the chart; Alt+arrows go on to the chart, which moves the selected bars.
    setFocusPolicy(Qt::StrongFocus);
    grabGesture(Qt::PinchGesture);
    connect(m_hScroll.get(), &ScrollPosition::offsetChanged, this, qOverload<>(&QWidget::update));
    connect(m_vScroll.get(), &ScrollPosition::offsetChanged, this, qOverload<>(&QWidget::update));
    // Comes last, since the layout it starts needs the scroll positions set up.
    setIssues(issues);
}

void ChartBars::setIssues(const IssueList &issues)
{
    m_issues = issues;
    // Accessible items are tied to row numbers, which now mean other issues. The activity test
    // avoids creating an interface that nobody uses.
    if (QAccessible::isActive()) {
        if (auto *bars = dynamic_cast<ChartBarsAccessible *>(QAccessible::queryAccessibleInterface(this)))
            bars->reset();
    }
    m_rowOf.clear();
    m_rowOf.reserve(m_issues.size());
    for (int row = 0; row < m_issues.size(); ++row)
        m_rowOf.insert(m_issues.at(row).get(), row);
    // Cut titles and shaped labels are stored by row as well, so both have to go with the old
    // list.
    m_titles.reset(m_issues.size());
    m_labels.clear();
    relayout();
    updateBusyTimer();
}

void ChartBars::relayout()
{
    // Scale and date are read once here, so the bars are laid out and coloured against the same
    // values until the next layout.
    m_scale = m_controller.scale();
    m_today = QDate::currentDate();
    const DragFlags drag = DragFlags::of(m_controller);
    m_shapes.resize(m_issues.size());
    for (int row = 0; row < m_issues.size(); ++row)
        m_shapes[row] = layoutBar(*m_issues[row], row, m_scale, drag);
    updateExtents();
    update();
}

void ChartBars::issueChanged(const Issue *issue)
{
    // An issue that is not in the current list is ignored.
    const int row = m_rowOf.value(issue, -1);
    if (row < 0)
        return;
    m_titles.forget(row);
    // Taken before the new layout, so the place the bar leaves is repainted along with the place
    // it moves to.
    const QRectF before = widgetRect(m_shapes[row]);
    m_shapes[row] = layoutBar(*m_issues[row], row, m_scale, DragFlags::of(m_controller));
    const QRectF after = widgetRect(m_shapes[row]);
    // Bars off screen need no repaint (a drag of thousands of bars stays cheap).
    const QRect dirty = before.united(after).toAlignedRect().adjusted(-2, -2, 2, 2) & rect();
    if (!dirty.isEmpty())
        update(dirty);
    // The list is scanned only when this issue may change the answer: it began saving with the
    // timer idle, or is not saving while the timer runs.
    if (issue->saving != m_busyTimer.isActive())
        updateBusyTimer();
}

// Tells the scroll positions how large the content and the viewport are. It has to run after a
// change of scale, row count or widget size.
void ChartBars::updateExtents()
{
    m_hScroll->setContentExtent(m_scale.width());
    m_hScroll->setViewportExtent(width());
    m_vScroll->setContentExtent(RowGeometry::contentHeight(static_cast<int>(m_issues.size())));
    m_vScroll->setViewportExtent(height());
}

void ChartBars::resizeEvent(QResizeEvent *)
{
    updateExtents();
}

QPointF ChartBars::toWidget(const QPointF &chartPos) const
{
    return chartPos - QPointF(m_hScroll->offset(), m_vScroll->offset());
}

QRectF ChartBars::widgetRect(const BarShape &shape) const
{
    if (!shape.visible)
        return {};
    return shape.rect.translated(-m_hScroll->offset(), -m_vScroll->offset());
}

ChartBars::Hit ChartBars::hitTest(const QPointF &widgetPos) const
{
    const QPointF chart = widgetPos + QPointF(m_hScroll->offset(), m_vScroll->offset());
    Hit hit;
    // Row and part are separate answers: a point level with a row but off its bar gives a row and
    // no part, and a negative row means there is none at that height.
    hit.row = RowGeometry::slotAt(chart.y(), static_cast<int>(m_shapes.size()));
    if (hit.row >= 0)
        hit.part = m_shapes[hit.row].partAt(chart);
    return hit;
}

void ChartBars::_handleDrag(double windowX)
{
    m_controller.panStartX = windowX;
}

QRectF ChartBars::rowRectAt(int row) const
{
    if (row < 0 || row >= m_shapes.size())
        return {};
    if (m_shapes[row].visible)
        return widgetRect(m_shapes[row]);
    // A row without a bar still gets a strip across the viewport, so that assistive technology can
    // locate it.
    return QRectF(0, RowGeometry::rowTop(row) - m_vScroll->offset(), width(), gantt::rowHeight);
}

void ChartBars::selectRow(int row)
{
    if (row >= 0 && row < m_issues.size())
        m_controller.issueSelect(m_issues.at(row), m_controller.issues);
}

// ----- painting -----

void ChartBars::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(m_font);
    const QRect dirty = event->rect();
    const double h = m_hScroll->offset();
    const double v = m_vScroll->offset();
    // The dirty area is shifted into chart coordinates. The 1 is added because QRect::bottom() is
    // the last row of pixels inside: 100 px from 0 end at 99.
    const auto [first, last] = RowGeometry::visibleRows(v + dirty.top(), v + dirty.bottom() + 1,
                                                        static_cast<int>(m_shapes.size()));
    const double left = h + dirty.left();
    const double right = h + dirty.right() + 1;
    for (int row = first; row <= last; ++row) {
        const BarShape &shape = m_shapes[row];
        if (!shape.visible || shape.rect.right() < left || shape.rect.left() > right)
            continue;
        paintBar(p, row, *m_issues[row], shape);
    }
}

void ChartBars::paintBar(QPainter &p, int row, const Issue &issue, const BarShape &shape)
{
    const QRectF r = widgetRect(shape);
    // Past means that both dates are over. With today the 10th, a bar from the 5th to the 12th has
    // the current colour, with a past start handle and a current end handle.
    const bool past = issue.startTime < m_today && issue.endTime < m_today;
    QPainterPath outline;
    outline.addRoundedRect(r, gantt::barRadius, gantt::barRadius);
    p.fillPath(outline, past ? gantt::pastIssue : gantt::currentIssue);

    if (issue.saving) {
        // Keeps the dots 2 px inside the bar. A bar 8 px wide gives a radius of 2 and shows none.
        const double radius = std::min(r.height(), r.width()) / 2 - 2;
        if (radius > 2)
            paintBusyDots(p, r.center(), radius, m_busyPhase);
    } else {
        const double hw = shape.handleWidth;
        if (hw > 0) {
            p.save();
            // The handles are plain rectangles, so the clip keeps them from filling the bar's
            // rounded corners.
            p.setClipPath(outline);
            const QRectF start(r.left(), r.top(), hw, r.height());
            const QRectF end(r.right() - hw, r.top(), hw, r.height());
            p.fillRect(start, issue.startTime < m_today ? gantt::pastHandle : gantt::currentHandle);
            p.fillRect(end, issue.endTime < m_today ? gantt::pastHandle : gantt::currentHandle);
            p.restore();
        }
        // The title keeps 2 px from each handle. With handles of 15, a bar of 60 leaves 26 px and
        // shows its title, while one of 50 leaves 16 and doesn't.
        const QRectF body = r.adjusted(hw + 2, 0, -hw - 2, 0);
        if (body.width() > 20) {
            p.setPen(gantt::barText);
            m_labels.draw(p, body, row, m_titles.cut(row, issue.title, body.width()));
        }
    }
    if (issue.selected) {
        // With the half-pixel inset, a 1 px pen covers whole pixels and stays inside the bar.
        p.setPen(QPen(gantt::selectedBorder, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), gantt::barRadius, gantt::barRadius);
    }
}

void ChartBars::updateBusyTimer()
{
    bool anySaving = false;
    for (const IssueRef &issue : std::as_const(m_issues)) {
        if (issue->saving) {
            anySaving = true;
            break;
        }
    }
    // A timer that is already running is not restarted, so another save doesn't disturb the rhythm
    // of the dots.
    if (anySaving && !m_busyTimer.isActive())
        m_busyTimer.start(gantt::busyFrameMs, this);
    else if (!anySaving)
        m_busyTimer.stop();
}

void ChartBars::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_busyTimer.timerId())
        return QWidget::timerEvent(event);
    ++m_busyPhase;
    // The phase advances for all saving bars, but only rows in the viewport ask for a repaint.
    const auto [first, last] = RowGeometry::visibleRows(m_vScroll->offset(), m_vScroll->offset() + height(),
                                                        static_cast<int>(m_shapes.size()));
    for (int row = first; row <= last; ++row) {
        if (m_issues[row]->saving)
            update(widgetRect(m_shapes[row]).toAlignedRect());
    }
}

// ----- pointer -----

void ChartBars::updateCursor(const QPointF &pos)
{
    const Hit hit = hitTest(pos);
    if (!hit.part) {
        unsetCursor();
        return;
    }
    setCursor(*hit.part == PanType::middle ? Qt::OpenHandCursor : Qt::SizeHorCursor);
}

void ChartBars::mousePressEvent(QMouseEvent *event)
{
    const Hit hit = hitTest(event->position());
    // A right press selects a bar that is not yet selected and leaves an existing selection as it
    // is. It sets no press state, so it can't begin a drag.
    if (event->button() == Qt::RightButton) {
        if (hit.part) {
            const IssueRef issue = m_issues.at(hit.row);
            if (!issue->selected)
                m_controller.issueSelect(issue, m_controller.issues);
        }
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    m_pressPos = event->position();
    m_pressWindowX = event->scenePosition().x();
    // Dragging the empty chart computes from these offsets rather than adding up steps: pressed at
    // offset 300 and moved 40 px right, the chart goes to 260.
    m_pressHOffset = m_hScroll->offset();
    m_pressVOffset = m_vScroll->offset();
    m_dragging = false;
    if (hit.part) {
        m_press = Press::bar;
        // The issue is kept instead of its row, so a list set while the button is down can't turn
        // the click into one on another issue.
        m_pressedIssue = m_issues.at(hit.row);
        m_pressedPart = *hit.part;
        // Arms the pan at once, before it is known whether this is a drag. The release has to end
        // or cancel it.
        m_controller.onIssueStartPan(m_pressedPart);
    } else {
        m_press = Press::empty;
        m_pressedIssue.reset();
    }
}

void ChartBars::mouseMoveEvent(QMouseEvent *event)
{
    if (m_press == Press::none) {
        updateCursor(event->position());
        return;
    }
    const QPointF moved = event->position() - m_pressPos;
    // Horizontal and vertical movement are added: with a drag distance of 10, 6 px right and 4 px
    // down start a drag.
    if (!m_dragging && moved.manhattanLength() >= QApplication::startDragDistance()) {
        m_dragging = true;
        if (m_press == Press::bar) {
            // The drag counts from the press, not from where the threshold was passed, so the bar
            // doesn't lag behind the pointer.
            _handleDrag(m_pressWindowX);
            if (m_pressedPart == PanType::middle)
                setCursor(Qt::ClosedHandCursor);
        }
    }
    if (!m_dragging)
        return;
    if (m_press == Press::bar) {
        const double x = event->scenePosition().x();
        switch (m_pressedPart) {
        case PanType::start:
            m_controller.onIssueStartUpdate(x);
            break;
        case PanType::middle:
            m_controller.onIssueDateUpdate(x);
            break;
        case PanType::end:
            m_controller.onIssueEndUpdate(x);
            break;
        }
        return;
    }
    // Dragging the empty chart scrolls it, sideways unless a bar drag is armed.
    if (!m_controller.isPanActive())
        m_hScroll->jumpTo(m_pressHOffset - moved.x());
    // While Alt is held, the empty chart doesn't follow the pointer vertically.
    if (!m_controller.altPressed)
        m_vScroll->jumpTo(m_pressVOffset - moved.y());
}

void ChartBars::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_press == Press::none)
        return;
    // The press state is cleared before the controller is called, so code that runs from those
    // calls finds no press in progress.
    const Press press = std::exchange(m_press, Press::none);
    const IssueRef issue = std::exchange(m_pressedIssue, nullptr);
    const bool dragged = std::exchange(m_dragging, false);
    if (press == Press::bar) {
        if (dragged) {
            m_controller.onIssueEndPan(m_pressedPart);
        } else {
            // A press without a drag is a click: the pan armed by the press is cancelled first,
            // then the issue is selected.
            m_controller.onIssuePanCancel();
            m_controller.issueSelect(issue, m_controller.issues);
        }
    } else if (!dragged) {
        m_controller.removeIssueSelection();
    }
    updateCursor(event->position());
}

void ChartBars::keyPressEvent(QKeyEvent *event)
{
    if (event->modifiers() & (Qt::AltModifier | Qt::ControlModifier)) {
        // An ignored key event goes on to the parent widget.
        event->ignore();
        return;
    }
    const double day = m_scale.dayWidth();
    switch (event->key()) {
    case Qt::Key_Left:
        m_hScroll->jumpTo(m_hScroll->offset() - day);
        break;
    case Qt::Key_Right:
        m_hScroll->jumpTo(m_hScroll->offset() + day);
        break;
    case Qt::Key_Up:
        m_vScroll->jumpTo(m_vScroll->offset() - RowGeometry::pitch);
        break;
    case Qt::Key_Down:
        m_vScroll->jumpTo(m_vScroll->offset() + RowGeometry::pitch);
        break;
    case Qt::Key_PageUp:
        // The page keys move by one viewport width along the time axis, not through the rows.
        m_hScroll->jumpTo(m_hScroll->offset() - width());
        break;
    case Qt::Key_PageDown:
        m_hScroll->jumpTo(m_hScroll->offset() + width());
        break;
    default:
        event->ignore();
        return;
    }
    event->accept();
}

void ChartBars::wheelEvent(QWheelEvent *event)
{
    event->accept();
    const QPoint angle = event->angleDelta();
    if (m_controller.altPressed) {
        // Holding Alt, some platforms report the wheel as sideways.
        const int amount = angle.y() != 0 ? angle.y() : angle.x();
        // Only the direction counts, so one event is one zoom step whatever its size: wheel up
        // gives -1, wheel down gives 1.
        m_controller.onZoomWheel(amount < 0 ? 1 : (amount > 0 ? -1 : 0));
        return;
    }
    // Pixel deltas are used where the device reports them. Otherwise the angle is converted, with
    // 120 units being one notch of a common wheel.
    QPointF pixels = event->pixelDelta();
    if (pixels.isNull())
        pixels = QPointF(angle) / 120.0 * gantt::wheelStepPixels;
    const bool sideways =
        event->modifiers().testFlag(Qt::ShiftModifier) || std::abs(pixels.x()) > std::abs(pixels.y());
    if (sideways) {
        // The larger axis wins, so with Shift held a purely vertical wheel movement scrolls the
        // chart sideways.
        const double amount = std::abs(pixels.x()) > std::abs(pixels.y()) ? pixels.x() : pixels.y();
        m_hScroll->jumpTo(m_hScroll->offset() - amount);
    } else {
        m_vScroll->jumpTo(m_vScroll->offset() - pixels.y());
    }
}

bool ChartBars::event(QEvent *event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        switch (gesture->gestureType()) {
        case Qt::BeginNativeGesture:
            m_pinchScale = 1;
            m_controller.onZoomGestureStart();
            return true;
        case Qt::ZoomNativeGesture:
            // Each native event carries only the change since the last one, so the factors are
            // multiplied: two values of 0.1 give 1.21. The scale starts again at 1 with each
            // gesture.
            m_pinchScale *= 1 + gesture->value();
            m_controller.onZoomGestureUpdate(m_pinchScale);
            return true;
        default:
            break;
        }
    } else if (event->type() == QEvent::Gesture) {
        auto *gestures = static_cast<QGestureEvent *>(event);
        // Qt's pinch gesture reports a total factor already, so it is passed on without the
        // running product used above.
        if (auto *pinch = static_cast<QPinchGesture *>(gestures->gesture(Qt::PinchGesture))) {
            if (pinch->state() == Qt::GestureStarted)
                m_controller.onZoomGestureStart();
            else if (pinch->state() == Qt::GestureUpdated)
                m_controller.onZoomGestureUpdate(pinch->totalScaleFactor());
            gestures->accept(pinch);
            return true;
        }
    }
    return QWidget::event(event);
}

} // namespace velmo

/*
 * Paints the task rows and turns mouse, wheel and keyboard input into scrolling and selection. The
 * scroll position is shared with the controller, so a change of offset from elsewhere repaints the
 * list too, and positions are worked out from the current offset through rowRect() and rowAt(). A
 * click and the keyboard both end in activateRow(), which scrolls the chart and hands the
 * selection to the controller. setIssues() has to run whenever the list or its order changes,
 * because the row map, the cached titles and the accessible items all go by row index.
 */
#include "timeline/issue_list_view.h"

#include "constants/gantt_chart_style.h"
#include "kit/fonts.h"
#include "timeline/issue_list_accessible.h"
#include "timeline/row_geometry.h"

#include <QApplication>
#include <QEasingCurve>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

namespace velmo {

using namespace Qt::StringLiterals;

IssueListView::IssueListView(const IssueList &issues, GanttChartController &controller, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_scroll(controller.listScrollController),
      m_font(montserrat(gantt::listTextSize, 600)), m_titles(m_font)
{
    // A function-local static runs its initialiser once, so further lists do not install the
    // factory again.
    static const bool accessible = [] {
        QAccessible::installFactory(&IssueListAccessible::factory);
        return true;
    }();
    Q_UNUSED(accessible);
    // Qt no longer clears the background, so paintEvent() must fill the whole dirty area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    m_headingFont = montserrat(gantt::listHeadingSize, 700);
    connect(m_scroll.get(), &ScrollPosition::offsetChanged, this, qOverload<>(&QWidget::update));
    setIssues(issues);
}

void IssueListView::setIssues(const IssueList &issues)
{
    m_issues = issues;
    m_rowOf.clear();
    m_rowOf.reserve(m_issues.size());
    // Maps an issue's address to its row, so that issueChanged() finds the row without searching
    // the list.
    for (int row = 0; row < m_issues.size(); ++row)
        m_rowOf.insert(m_issues.at(row).get(), row);
    m_titles.reset(m_issues.size());
    m_labels.clear();
    // The keyboard's row stays within the list: row 9 becomes row 3 when 4 issues are left, and -1
    // when none are.
    if (m_current >= m_issues.size())
        m_current = m_issues.isEmpty() ? -1 : static_cast<int>(m_issues.size()) - 1;
    // Asking for the interface would create it, so this is done only while accessibility is in
    // use.
    if (QAccessible::isActive()) {
        if (auto *list = dynamic_cast<IssueListAccessible *>(QAccessible::queryAccessibleInterface(this)))
            list->reset();
    }
    updateExtents();
    update();
}

QString IssueListView::rowTitle(int row) const
{
    return row >= 0 && row < m_issues.size() ? m_issues.at(row)->title : QString();
}

bool IssueListView::rowSelected(int row) const
{
    return row >= 0 && row < m_issues.size() && m_issues.at(row)->selected;
}

void IssueListView::setBottomInset(int inset)
{
    m_bottomInset = inset;
    updateExtents();
}

void IssueListView::updateExtents()
{
    m_scroll->setContentExtent(RowGeometry::contentHeight(static_cast<int>(m_issues.size())));
    // With the 60 px band, a height of 600 and an inset of 20 leave 520 for the rows; a very low
    // widget gives 0 rather than a negative extent.
    m_scroll->setViewportExtent(std::max(0.0, height() - gantt::headerBand - m_bottomInset));
}

void IssueListView::resizeEvent(QResizeEvent *)
{
    updateExtents();
}

QRectF IssueListView::rowRect(int row) const
{
    // Content to widget coordinates: row 2 starts at 72 in the content, so at offset 50 it is
    // painted at 60 + 72 - 50 = 82.
    return QRectF(0, gantt::headerBand + RowGeometry::rowTop(row) - m_scroll->offset(), width(), gantt::rowHeight);
}

void IssueListView::issueChanged(const Issue *issue)
{
    const int row = m_rowOf.value(issue, -1);
    if (row < 0)
        return;
    m_titles.forget(row);
    // One pixel more above and below, cut to the widget. A row scrolled out of view leaves an
    // empty rectangle and causes no repaint.
    const QRect dirty = rowRect(row).toAlignedRect().adjusted(0, -1, 0, 1) & rect();
    if (!dirty.isEmpty())
        update(dirty);
}

int IssueListView::rowAt(const QPointF &pos) const
{
    // Rows scrolled up lie beneath the heading band, so a point there must not hit them.
    if (pos.y() < gantt::headerBand)
        return -1;
    // The gap between two rows belongs to the nearer one: unscrolled, y = 97 is 37 in the content,
    // which gives row 1 although that row is painted from 38.
    return RowGeometry::slotAt(pos.y() - gantt::headerBand + m_scroll->offset(), static_cast<int>(m_issues.size()));
}

void IssueListView::activateRow(int row)
{
    if (row < 0 || row >= m_issues.size())
        return;
    const IssueRef issue = m_issues.at(row);
    double x = m_controller.calculateDistanceToLeftBorder(issue->startTime) * m_controller.dayWidth();
    if (m_controller.isPanStartActive || m_controller.isPanMiddleActive)
        x += issue->dragOffset;
    // An issue without dates has no place to scroll to, but it is still selected below.
    if (issue->hasDates())
        m_controller.chartScrollController->animateTo(x, gantt::scrollToRowMs, QEasingCurve::InOutBounce);
    m_controller.issueSelect(issue, m_controller.issues);
}

void IssueListView::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    const QRect dirty = event->rect();
    p.fillRect(dirty, gantt::screenBackground);

    const QDate today = QDate::currentDate();
    const double offset = m_scroll->offset();
    const double viewTop = std::max<double>(dirty.top(), gantt::headerBand);
    // QRect::bottom() is the last pixel inside the rectangle, so 1 is added to get the edge below
    // it.
    const auto [first, last] = RowGeometry::visibleRows(viewTop - gantt::headerBand + offset,
                                                        dirty.bottom() + 1 - gantt::headerBand + offset,
                                                        static_cast<int>(m_issues.size()));
    p.save();
    // Keeps a partly scrolled row from painting into the heading band.
    p.setClipRect(QRectF(0, gantt::headerBand, width(), height() - gantt::headerBand));
    p.setFont(m_font);
    for (int row = first; row <= last; ++row) {
        const Issue &issue = *m_issues.at(row);
        const QRectF r = rowRect(row);
        // Both dates must lie before today; a task that ends today still has the current colour.
        const bool past = issue.hasDates() && issue.startTime < today && issue.endTime < today;
        p.fillRect(r, past ? gantt::pastIssue : gantt::currentIssue);
        if (issue.selected) {
            // Half a pixel inwards, so that the 1 px pen covers whole pixels and stays inside the
            // row.
            p.setPen(QPen(gantt::selectedBorder, 1));
            p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
        } else {
            p.setPen(QPen(gantt::rowLine, 1));
            p.drawLine(QPointF(r.left(), r.top() + 0.5), QPointF(r.right(), r.top() + 0.5));
            p.drawLine(QPointF(r.left(), r.bottom() - 0.5), QPointF(r.right(), r.bottom() - 0.5));
        }
        if (row == m_current && hasFocus()) {
            p.setPen(QPen(gantt::screenText, 1, Qt::DashLine));
            p.drawRect(r.adjusted(2.5, 2.5, -2.5, -2.5));
        }
        p.setPen(gantt::screenText);
        const QRectF text = r.adjusted(8, 0, -8, 0);
        m_labels.draw(p, text, row, m_titles.cut(row, issue.title, text.width()));
    }
    p.restore();

    // The heading band stays put while the rows scroll.
    if (dirty.top() < gantt::headerBand) {
        const QRectF band(0, 0, width(), gantt::headerBand);
        p.fillRect(band, gantt::screenBackground);
        p.setFont(m_headingFont);
        p.setPen(gantt::screenText);
        p.drawText(band, Qt::AlignCenter, u"Tasks"_s);
    }
}

void IssueListView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The position and offset at the press stay fixed during the drag, and each move is measured
    // from them. Pressed at y = 200 with offset 100, a move to y = 170 scrolls to 130.
    m_pressed = true;
    m_dragging = false;
    m_pressPos = event->position();
    m_pressOffset = m_scroll->offset();
}

void IssueListView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    const QPointF moved = event->position() - m_pressPos;
    if (!m_dragging && moved.manhattanLength() >= QApplication::startDragDistance())
        m_dragging = true;
    if (m_dragging)
        m_scroll->jumpTo(m_pressOffset - moved.y());
}

void IssueListView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    // Clears the drag flag and tests its old value in one step; only a release without a drag
    // counts as a click.
    if (!std::exchange(m_dragging, false)) {
        const int row = rowAt(event->position());
        // A click beside the rows leaves the keyboard's row where it was; activateRow() ignores
        // the -1.
        if (row >= 0)
            m_current = row;
        activateRow(row);
    }
}

void IssueListView::moveCurrentTo(int row)
{
    if (m_issues.isEmpty())
        return;
    row = std::clamp(row, 0, static_cast<int>(m_issues.size()) - 1);
    const int before = std::exchange(m_current, row);
    // Repaints the row just left, which would otherwise keep its dashed frame.
    if (before >= 0 && before < m_issues.size())
        update(rowRect(before).toAlignedRect());
    // Into view.
    const double top = RowGeometry::rowTop(row);
    // Scrolls no further than needed. With a viewport of 340 at offset 0, row 10 spans 344 to 374,
    // so the offset becomes 374 + 4 - 340 = 38.
    const double viewport = m_scroll->viewportExtent();
    if (top < m_scroll->offset())
        m_scroll->jumpTo(top - gantt::rowOuterMargin);
    else if (top + gantt::rowHeight > m_scroll->offset() + viewport)
        m_scroll->jumpTo(top + gantt::rowHeight + gantt::rowOuterMargin - viewport);
    // Must come after the scrolling, since the row's rectangle depends on the offset.
    update(rowRect(row).toAlignedRect());
    if (QAccessible::isActive() && hasFocus()) {
        QAccessibleEvent focus(this, QAccessible::Focus);
        focus.setChild(row);
        QAccessible::updateAccessibility(&focus);
    }
    const IssueRef issue = m_issues.at(row);
    const bool extend = m_controller.shiftPressed;
    // The selection is already as wanted: with Shift the task is part of it, without Shift it is
    // the only one. The chart is not scrolled in that case either.
    if (issue->selected && (extend || m_controller.selectedIssues.size() == 1))
        return;
    if (!extend)
        m_controller.removeIssueSelection();
    activateRow(row);
}

void IssueListView::keyPressEvent(QKeyEvent *event)
{
    // Ignored keys go on to the parent widget, which is how Alt with an arrow key can reach the
    // chart.
    if (event->modifiers() & (Qt::AltModifier | Qt::ControlModifier)) {
        event->ignore();
        return;
    }
    // A viewport of 340 makes a page of 10 rows; the minimum of 1 keeps the page keys working in a
    // very low list.
    const int page = std::max(1, static_cast<int>(m_scroll->viewportExtent() / RowGeometry::pitch));
    switch (event->key()) {
    case Qt::Key_Down:
        moveCurrentTo(m_current < 0 ? 0 : m_current + 1);
        break;
    case Qt::Key_Up:
        moveCurrentTo(m_current < 0 ? 0 : m_current - 1);
        break;
    case Qt::Key_Home:
        moveCurrentTo(0);
        break;
    case Qt::Key_End:
        moveCurrentTo(static_cast<int>(m_issues.size()) - 1);
        break;
    case Qt::Key_PageDown:
        moveCurrentTo(std::max(0, m_current) + page);
        break;
    case Qt::Key_PageUp:
        moveCurrentTo(std::max(0, m_current) - page);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // With no row chosen yet, the first one is taken, just as Up and Down do.
        if (m_current < 0)
            moveCurrentTo(0);
        else
            activateRow(m_current);
        break;
    default:
        event->ignore();
        return;
    }
    event->accept();
}

void IssueListView::focusInEvent(QFocusEvent *)
{
    // The dashed frame is drawn only with the focus, so gaining it must repaint that row.
    if (m_current >= 0)
        update(rowRect(m_current).toAlignedRect());
}

void IssueListView::focusOutEvent(QFocusEvent *)
{
    if (m_current >= 0)
        update(rowRect(m_current).toAlignedRect());
}

void IssueListView::wheelEvent(QWheelEvent *event)
{
    event->accept();
    QPointF pixels = event->pixelDelta();
    // Devices without pixel deltas report angles, 120 for one notch of a common wheel, so one
    // notch moves by wheelStepPixels. Turning up gives a positive delta and lowers the offset.
    if (pixels.isNull())
        pixels = QPointF(event->angleDelta()) / 120.0 * gantt::wheelStepPixels;
    m_scroll->jumpTo(m_scroll->offset() - pixels.y());
}

} // namespace velmo

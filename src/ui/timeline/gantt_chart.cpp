/*
 * Puts the chart together from its list, strip, header, grid, bars and two scroll bars, and passes
 * changes on to them. Rows follow m_issues, the caller's own list, which is sorted in place before
 * the children receive it. A controller notification runs refresh(), which updates the list, bars,
 * header and grid; a single issue's notification goes only to the bars and the list, through
 * observeIssues(). Scrolling is shared through the controller's scroll positions, which
 * bindScrollBars() ties to the scroll bars.
 */
#include "timeline/gantt_chart.h"

#include "constants/gantt_chart_style.h"
#include "controllers/chart_date_range.h"
#include "timeline/chart_bars.h"
#include "timeline/chart_grid.h"
#include "timeline/chart_header.h"
#include "timeline/issue_list_view.h"
#include "timeline/list_strip.h"

#include <QKeyEvent>
#include <QScrollBar>

#include <cmath>

namespace velmo {

using namespace Qt::StringLiterals;

namespace {

// A thin scroll bar in the chart's colours.
QScrollBar *thinScrollBar(Qt::Orientation orientation, QWidget *parent)
{
    auto *bar = new QScrollBar(orientation, parent);
    bar->setFocusPolicy(Qt::NoFocus);
    // HexArgb keeps the colour's alpha, which name() drops by default.
    bar->setStyleSheet(u"QScrollBar { background: transparent; border: none; margin: 0; }"
                       "QScrollBar::handle { background: %1; border-radius: 4px; min-width: 30px; min-height: 30px; "
                       "margin: 2px; }"
                       "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
                       "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }"_s.arg(
                           gantt::scrollBarHandle.name(QColor::HexArgb)));
    return bar;
}

} // namespace

GanttChart::GanttChart(GanttChartController &controller, IssueList &issues, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_issues(&issues)
{
    setAttribute(Qt::WA_StyledBackground);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, gantt::screenBackground);
    setPalette(pal);
    sortIssues(*m_issues);

    m_list = new IssueListView(*m_issues, m_controller, this);
    m_strip = new ListStrip(m_controller, this);
    m_header = new ChartHeader(m_controller, this);
    // Siblings stack in the order they are made. The grid paints opaquely over the same rectangle
    // as the bars, so it must be created before them.
    m_grid = new ChartGrid(m_controller, this);
    m_bars = new ChartBars(*m_issues, m_controller, this);
    m_hBar = thinScrollBar(Qt::Horizontal, this);
    m_vBar = thinScrollBar(Qt::Vertical, this);
    m_list->setBottomInset(gantt::scrollBarThickness);
    m_bars->setAccessibleName(u"Timeline bars"_s);
    m_list->setAccessibleName(u"Tasks"_s);
    bindScrollBars();

    connect(&m_controller, &Controller::observersNotified, this, &GanttChart::refresh);
    observeIssues();
    layoutChildren();
}

void GanttChart::setIssues(IssueList &issues)
{
    // Kept as a pointer, so the list has to outlive the chart or last until the next setIssues().
    m_issues = &issues;
    sortIssues(*m_issues);
    m_list->setIssues(*m_issues);
    m_bars->setIssues(*m_issues);
    m_header->relayout();
    m_grid->relayout();
    observeIssues();
    layoutChildren();
}

void GanttChart::observeIssues()
{
    // Connections to the earlier list are cut first; otherwise an issue that is in both lists
    // would be reported twice.
    for (const auto &connection : std::as_const(m_issueConnections))
        disconnect(connection);
    m_issueConnections.clear();
    m_issueConnections.reserve(m_issues->size());
    for (const IssueRef &issue : std::as_const(*m_issues)) {
        // The callback names the issue and not its row, so it stays right after refresh() sorts
        // the rows again.
        const Issue *raw = issue.get();
        m_issueConnections.append(issue->observe(this, [this, raw] {
            m_bars->issueChanged(raw);
            m_list->issueChanged(raw);
        }));
    }
}

void GanttChart::refresh()
{
    // New dates may change the order of the rows.
    if (!issuesAreSorted(*m_issues)) {
        sortIssues(*m_issues);
        m_list->setIssues(*m_issues);
        m_bars->setIssues(*m_issues);
    } else {
        m_bars->relayout();
        m_list->update();
    }
    m_header->relayout();
    m_grid->relayout();
    layoutChildren();
}

void GanttChart::layoutChildren()
{
    const int w = width();
    const int h = height();
    // The strip is taken out of the list's width, and the list gives way in a narrow window: a
    // list width of 400 in a widget 300 wide is clamped to 300, which leaves chartW at 0 and hides
    // the chart's parts below.
    const int listWidth = std::clamp(static_cast<int>(std::lround(m_controller.issuesListWidth())), 0, w);
    const int stripWidth = std::min(static_cast<int>(gantt::stripWidth), listWidth);
    const int band = static_cast<int>(gantt::headerBand);
    const int bar = gantt::scrollBarThickness;
    const int chartX = listWidth;
    const int chartW = std::max(0, w - chartX);
    const int bodyH = std::max(0, h - band - bar);

    m_list->setGeometry(0, 0, std::max(0, listWidth - stripWidth), h);
    m_list->setVisible(listWidth - stripWidth > 0);
    m_strip->setGeometry(listWidth - stripWidth, 0, stripWidth, h);
    m_header->setGeometry(chartX, 0, chartW, band);
    m_grid->setGeometry(chartX, band, chartW, bodyH);
    m_bars->setGeometry(chartX, band, chartW, bodyH);
    m_hBar->setGeometry(chartX, h - bar, chartW, bar);
    m_vBar->setGeometry(w - bar, band, bar, bodyH);
    // Lies over the right edge of the bars, which take the full chart width, so it has to be on
    // top.
    m_vBar->raise();
    for (QWidget *part : {static_cast<QWidget *>(m_header), static_cast<QWidget *>(m_grid),
                          static_cast<QWidget *>(m_bars), static_cast<QWidget *>(m_hBar)})
        part->setVisible(chartW > 0);
}

void GanttChart::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::AltModifier | Qt::ShiftModifier | Qt::ControlModifier);
    const bool left = event->key() == Qt::Key_Left;
    if ((left || event->key() == Qt::Key_Right) && mods.testFlag(Qt::AltModifier) && !mods.testFlag(Qt::ControlModifier)) {
        // Alt+Right passes middle and 1, Alt+Shift+Left passes end and -1; with Ctrl held the key
        // goes to the base class.
        const PanType kind = mods.testFlag(Qt::ShiftModifier) ? PanType::end : PanType::middle;
        m_controller.moveSelectedIssuesByDays(kind, left ? -1 : 1);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void GanttChart::resizeEvent(QResizeEvent *)
{
    layoutChildren();
}

void GanttChart::showEvent(QShowEvent *)
{
    if (!m_scrolledToFirst)
        scrollToFirstIssue();
}

void GanttChart::scrollToFirstIssue()
{
    // Set even when there turns out to be nothing to scroll to, so later shows leave the position
    // alone.
    m_scrolledToFirst = true;
    layoutChildren();
    if (m_issues->isEmpty())
        return;
    // The first task of the bulk starts at the left edge (the first task,
    // unless one far date lies years before the others).
    const QDate opening = ChartDateRange::openingDay(*m_issues);
    if (!opening.isValid())
        return;
    double x = m_controller.scale().x(opening);
    const IssueRef &first = m_issues->first();
    // During a start or middle drag the first bar's offset counts too: an opening day at x 400
    // with a dragOffset of 30 scrolls to 430. This applies only when the first row is the one that
    // starts on the opening day.
    if (first->startTime == opening && (m_controller.isPanStartActive || m_controller.isPanMiddleActive))
        x += first->dragOffset;
    m_controller.chartScrollController->jumpTo(x);
}

void GanttChart::bindScrollBars()
{
    // The scroll bars show and move the shared positions (whole pixels).
    const auto bind = [this](QScrollBar *bar, ScrollPosition *position) {
        const auto sync = [bar, position] {
            // Without the block, a value clamped by setRange() would go back to the position as if
            // the user had moved the bar.
            const QSignalBlocker block(bar);
            // Rounded up so that the very end can be reached: a maximum of 100.4 gives a range up
            // to 101.
            bar->setRange(0, static_cast<int>(std::ceil(position->maxOffset())));
            bar->setPageStep(std::max(1, static_cast<int>(position->viewportExtent())));
            bar->setSingleStep(static_cast<int>(gantt::wheelStepPixels));
            bar->setValue(static_cast<int>(std::lround(position->offset())));
            bar->setVisible(position->maxOffset() > 0 && bar->parentWidget()->isVisible());
        };
        connect(position, &ScrollPosition::extentsChanged, bar, sync);
        connect(position, &ScrollPosition::offsetChanged, bar, sync);
        connect(bar, &QScrollBar::valueChanged, position, [position](int value) {
            // An offset of 12.4 shows as 12, so a value of 12 counts as no change and the fraction
            // is kept.
            if (std::lround(position->offset()) != value)
                position->jumpTo(value);
        });
        sync();
    };
    bind(m_hBar, m_controller.chartScrollController.get());
    bind(m_vBar, m_controller.barsScrollController.get());
}

} // namespace velmo

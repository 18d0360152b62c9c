/*
 * Lays out and paints the month and day rows, and turns mouse drags on them into sideways
 * scrolling. relayout() copies the controller's scale and has monthCells() build the month cells
 * from it; paintEvent() shifts those by the shared scroll position's offset and works out the day
 * cells directly from the scale. A drag moves that same scroll position, whose offsetChanged
 * signal brings the repaint. A press that never becomes a drag clears the issue selection on
 * release.
 */
#include "timeline/chart_header.h"

#include "constants/gantt_chart_style.h"
#include "controllers/gantt_chart_controller.h"
#include "kit/fonts.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace velmo {

using namespace Qt::StringLiterals;

QString monthName(int month)
{
    static const QString names[] = {u"JANUARY"_s, u"FEBRUARY"_s, u"MARCH"_s,     u"APRIL"_s,
                                    u"MAY"_s,     u"JUNE"_s,     u"JULY"_s,      u"AUGUST"_s,
                                    u"SEPTEMBER"_s, u"OCTOBER"_s, u"NOVEMBER"_s, u"DECEMBER"_s};
    return month >= 1 && month <= 12 ? names[month - 1] : QString();
}

QList<MonthCell> monthCells(const DayScale &scale)
{
    QList<MonthCell> cells;
    if (!scale.chartStart.isValid() || scale.total <= 0)
        return cells;
    const double dw = scale.dayWidth();
    // Cells begin on the first of a month but their x counts from chartStart, so the months stand
    // over their days when chartStart is itself the first of its month.
    QDate month(scale.chartStart.year(), scale.chartStart.month(), 1);
    qint64 covered = 0;
    // From 1 January 2024, a total of 60 days gives two cells (31 + 29); with 61 a March cell is
    // added and the cells cover 91 days.
    while (covered < scale.total) {
        MonthCell cell;
        cell.month = month;
        cell.x = static_cast<double>(covered) * dw;
        cell.width = month.daysInMonth() * dw;
        cell.label = u"%1 - %2"_s.arg(monthName(month.month())).arg(month.year() % 100, 2, 10, QLatin1Char('0'));
        cells.append(cell);
        covered += month.daysInMonth();
        month = month.addMonths(1);
    }
    return cells;
}

// m_dayLabelWidth and m_monthLabels are made from m_font, so m_font has to stay declared before
// them in the class.
ChartHeader::ChartHeader(GanttChartController &controller, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_scroll(m_controller.chartScrollController),
      m_font(montserrat(gantt::headerTextSize, 600)),
      m_dayLabelWidth(QFontMetricsF(m_font).horizontalAdvance(u"00"_s)), m_monthLabels(m_font)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::OpenHandCursor);
    for (int day = 1; day <= 31; ++day)
        m_dayLabels.append(u"%1"_s.arg(day, 2, 10, QLatin1Char('0')));
    connect(m_scroll.get(), &ScrollPosition::offsetChanged, this, qOverload<>(&QWidget::update));
    relayout();
}

void ChartHeader::relayout()
{
    const DayScale scale = m_controller.scale();
    // An unchanged scale keeps the cut and placed labels, however often relayout() is called. When
    // the months do change, reset() must go with them: cuts are kept by month index and width, so
    // an old month's text could otherwise be drawn.
    if (scale.chartStart != m_scale.chartStart || scale.total != m_scale.total
        || scale.viewRange != m_scale.viewRange || m_months.isEmpty()) {
        m_scale = scale;
        m_months = monthCells(scale);
        m_monthLabels.reset(m_months.size());
        m_labels.clear();
    }
    update();
}

std::pair<QDate, QDate> ChartHeader::daysInView() const
{
    if (m_scale.total <= 0 || !m_scale.chartStart.isValid())
        return {};
    const double offset = m_scroll->offset();
    // width() - 1 is the last visible pixel; width() itself could give a day that starts just past
    // the right edge.
    return {m_scale.dayAt(offset), m_scale.dayAt(offset + std::max(0, width() - 1))};
}

void ChartHeader::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    const QRect dirty = event->rect();
    p.fillRect(dirty, gantt::headerBackground);
    if (m_scale.total <= 0)
        return;
    p.setFont(m_font);
    const double offset = m_scroll->offset();
    const double left = offset + dirty.left();
    const double right = offset + dirty.right() + 1;
    const double row = gantt::headerRowHeight;
    const double dw = m_scale.dayWidth();

    // Months on top.
    for (qsizetype i = 0; i < m_months.size(); ++i) {
        const MonthCell &cell = m_months.at(i);
        if (cell.x + cell.width < left || cell.x > right)
            continue;
        const QRectF r(cell.x - offset, 0, cell.width, row);
        p.setPen(gantt::headerLine);
        p.drawLine(QPointF(r.right(), 0), QPointF(r.right(), row));
        // The label stays in the part of its month that is in view.
        const QRectF shown = r.intersected(QRectF(0, 0, width(), row));
        p.setPen(gantt::headerText);
        // In a header 800 px wide at offset 100, a cell from 0 to 310 is in view from 0 to 210, so
        // its label is placed in that part and cut to 206 px.
        m_labels.draw(p, shown, i, m_monthLabels.cut(i, cell.label, shown.width() - 4));
    }
    p.setPen(gantt::headerLine);
    p.drawLine(QPointF(0, row), QPointF(width(), row));

    // Days below: labels only where a label fits its cell.
    const qint64 first = std::max<qint64>(0, static_cast<qint64>(std::floor(left / dw)));
    const qint64 last = std::min<qint64>(m_scale.total - 1, static_cast<qint64>(std::floor(right / dw)));
    const bool labels = dw >= m_dayLabelWidth + 2;
    p.setPen(gantt::headerText);
    for (qint64 i = first; i <= last; ++i) {
        if (!labels)
            break;
        const QDate day = m_scale.chartStart.addDays(i);
        m_labels.draw(p, QRectF(static_cast<double>(i) * dw - offset, row, dw, row), -day.day(),
                      m_dayLabels.at(day.day() - 1));
    }
}

void ChartHeader::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    m_pressX = event->position().x();
    m_pressOffset = m_scroll->offset();
    m_dragging = false;
    setCursor(Qt::ClosedHandCursor);
}

void ChartHeader::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    // Measured from the press, not from the last move, so steps don't add up: pressed at x 300
    // with offset 500, a pointer at 260 gives offset 540.
    const double moved = event->position().x() - m_pressX;
    // Stays set even if the pointer comes back to where it was pressed, so that the release isn't
    // taken for a click.
    if (!m_dragging && std::abs(moved) >= QApplication::startDragDistance())
        m_dragging = true;
    if (m_dragging && !m_controller.isPanActive())
        m_scroll->jumpTo(m_pressOffset - moved);
}

void ChartHeader::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    setCursor(Qt::OpenHandCursor);
    // A click on the chart outside the bars clears the selection.
    if (!std::exchange(m_dragging, false))
        m_controller.removeIssueSelection();
}

} // namespace velmo

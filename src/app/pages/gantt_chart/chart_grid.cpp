/*
 * Paints the day columns behind the chart. relayout() caches the scale and today's date, and
 * paintEvent() combines them with the live scroll offset, so scrolling needs only a repaint but a
 * new range, zoom or day needs relayout().
 */
#include "pages/gantt_chart/chart_grid.h"

#include "constants/gantt_chart_style.h"
#include "controllers/gantt_chart_controller.h"

#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace velmo {

ChartGrid::ChartGrid(QWidget *parent)
    : QWidget(parent), m_controller(GanttChartController::instance()),
      m_scroll(m_controller.chartScrollController)
{
    // Lets mouse events pass through to the widgets beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_scroll.get(), &ScrollPosition::offsetChanged, this, qOverload<>(&QWidget::update));
    relayout();
}

void ChartGrid::relayout()
{
    m_scale = m_controller.scale();
    m_today = QDate::currentDate();
    update();
}

void ChartGrid::paintEvent(QPaintEvent *event)
{
    if (m_scale.total <= 0)
        return;
    QPainter p(this);
    const QRect dirty = event->rect();
    const double offset = m_scroll->offset();
    const double dw = m_scale.dayWidth();
    const double left = offset + dirty.left();
    const double right = offset + dirty.right() + 1;
    // QRect::right() is the last pixel inside, hence the + 1 above. With 40 px days, an offset of
    // 100 and a repaint of x 0 to 299, left is 100 and right is 400, giving columns 2 to 10 if the
    // chart is that long.
    const int first = std::max(0, static_cast<int>(std::floor(left / dw)));
    const int last = std::min(m_scale.total - 1, static_cast<int>(std::floor(right / dw)));
    const double top = dirty.top();
    const double height = dirty.height();

    // -1 matches no column, as i starts at 0 or later.
    const int todayIndex = m_scale.chartStart.isValid() ? static_cast<int>(m_scale.chartStart.daysTo(m_today)) : -1;
    const int firstWeekday = m_scale.chartStart.dayOfWeek(); // 1 Monday .. 7 Sunday
    QVarLengthArray<QLineF, 512> lines;
    for (int i = first; i <= last; ++i) {
        const double x = i * dw - offset;
        // For a chart that starts on a Thursday (4), column 2 gives (4 - 1 + 2) % 7 + 1 = 6, a
        // Saturday.
        const int weekday = (firstWeekday - 1 + i) % 7 + 1;
        // Tested first, so today keeps its own colour on a weekend.
        if (i == todayIndex)
            p.fillRect(QRectF(x, top, dw, height), gantt::todayColumn);
        else if (weekday >= 6)
            p.fillRect(QRectF(x, top, dw, height), gantt::weekendColumn);
        // Half a pixel back, so the 1 px line lies within the column's last pixel.
        const double border = x + dw - 0.5;
        lines.append(QLineF(border, top, border, top + height));
    }
    p.setPen(QPen(gantt::gridLine, 1));
    p.drawLines(lines.constData(), static_cast<int>(lines.size()));
}

} // namespace velmo

#include "timeline/chart_grid.h"

#include "constants/gantt_chart_style.h"
#include "controllers/gantt_chart_controller.h"

#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace velmo {

ChartGrid::ChartGrid(GanttChartController &controller, QWidget *parent)
    : QWidget(parent), m_controller(controller),
      m_scroll(m_controller.chartScrollController)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_scroll.get(), &ScrollPosition::offsetChanged, this, qOverload<>(&QWidget::update));
    relayout();
}

void ChartGrid::relayout()
{
    m_scale = m_controller.scale();
    m_today = QDate::currentDate();
    m_strip = QImage();
    update();
}

const QImage &ChartGrid::strip()
{
    const double offset = m_scroll->offset();
    if (!m_strip.isNull() && m_strip.width() == width() && m_stripOffset == offset)
        return m_strip;
    m_stripOffset = offset;
    m_strip = QImage(std::max(1, width()), 1, QImage::Format_ARGB32_Premultiplied);
    m_strip.fill(Qt::transparent);
    if (m_scale.total <= 0)
        return m_strip;
    QPainter p(&m_strip);
    const double dw = m_scale.dayWidth();
    const qint64 first = std::max<qint64>(0, static_cast<qint64>(std::floor(offset / dw)));
    const qint64 last = std::min<qint64>(m_scale.total - 1, static_cast<qint64>(std::floor((offset + width()) / dw)));
    const qint64 todayIndex = m_scale.chartStart.isValid() ? m_scale.chartStart.daysTo(m_today) : -1;
    const int firstWeekday = m_scale.chartStart.dayOfWeek(); // 1 Monday .. 7 Sunday
    for (qint64 i = first; i <= last; ++i) {
        const double x = static_cast<double>(i) * dw - offset;
        const qint64 weekday = (firstWeekday - 1 + i) % 7 + 1;
        if (i == todayIndex)
            p.fillRect(QRectF(x, 0, dw, 1), gantt::todayColumn);
        else if (weekday >= 6)
            p.fillRect(QRectF(x, 0, dw, 1), gantt::weekendColumn);
        // The column's 1 px right border.
        p.fillRect(QRectF(x + dw - 1, 0, 1, 1), gantt::gridLine);
    }
    return m_strip;
}

void ChartGrid::paintEvent(QPaintEvent *event)
{
    if (m_scale.total <= 0)
        return;
    const QRect dirty = event->rect();
    const QImage &row = strip();
    QPainter p(this);
    p.drawImage(dirty, row, QRect(dirty.left(), 0, dirty.width(), 1));
}

} // namespace velmo

/*
 * Paints the day columns from a cached image instead of drawing each column at every paint.
 * paintEvent() asks band() for the image and copies it down the dirty area; band() makes it again
 * when the width or the scroll offset has changed, or after relayout() has dropped it. Columns
 * come from the scale and date that relayout() copied, so a new zoom or range shows only after
 * that call.
 */
#include "timeline/chart_grid.h"

#include "constants/gantt_chart_style.h"
#include "controllers/gantt_chart_controller.h"

#include <QPaintEvent>
#include <QPainter>

#include <cmath>
#include <cstring>

namespace velmo {

namespace {
// Rows in the band: tall enough that a full paint is a handful of copies, small
// enough that making it again when the chart scrolls sideways costs little.
constexpr int kBandRows = 64;
} // namespace

ChartGrid::ChartGrid(GanttChartController &controller, QWidget *parent)
    : QWidget(parent), m_controller(controller),
      m_scroll(m_controller.chartScrollController)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The grid paints the background under its columns itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(m_scroll.get(), &ScrollPosition::offsetChanged, this, qOverload<>(&QWidget::update));
    relayout();
}

void ChartGrid::relayout()
{
    m_scale = m_controller.scale();
    m_today = QDate::currentDate();
    // band() compares only the width and the offset, so a new scale or day has to drop the image
    // here; otherwise the old columns would stay.
    m_band = QImage();
    update();
}

const QImage &ChartGrid::band()
{
    const double offset = m_scroll->offset();
    if (!m_band.isNull() && m_band.width() == width() && m_bandOffset == offset)
        return m_band;
    m_bandOffset = offset;
    // Opaque, so that painting it is a plain copy.
    m_band = QImage(std::max(1, width()), kBandRows, QImage::Format_RGB32);
    m_band.fill(gantt::screenBackground);
    if (m_scale.total <= 0)
        return m_band;
    {
        QPainter p(&m_band);
        const double dw = m_scale.dayWidth();
        const qint64 first = std::max<qint64>(0, static_cast<qint64>(std::floor(offset / dw)));
        const qint64 last =
            std::min<qint64>(m_scale.total - 1, static_cast<qint64>(std::floor((offset + width()) / dw)));
        // Negative or past the last column when today lies outside the chart, so it then matches
        // no column.
        const qint64 todayIndex = m_scale.chartStart.isValid() ? m_scale.chartStart.daysTo(m_today) : -1;
        const int firstWeekday = m_scale.chartStart.dayOfWeek(); // 1 Monday .. 7 Sunday
        for (qint64 i = first; i <= last; ++i) {
            const double x = static_cast<double>(i) * dw - offset;
            // With a chart that starts on a Wednesday (3), column 3 gives (3 - 1 + 3) % 7 + 1 = 6,
            // a Saturday.
            const qint64 weekday = (firstWeekday - 1 + i) % 7 + 1;
            if (i == todayIndex)
                p.fillRect(QRectF(x, 0, dw, 1), gantt::todayColumn);
            else if (weekday >= 6)
                p.fillRect(QRectF(x, 0, dw, 1), gantt::weekendColumn);
            // The column's 1 px right border.
            p.fillRect(QRectF(x + dw - 1, 0, 1, 1), gantt::gridLine);
        }
    }
    // Only row 0 has been drawn. The painter's scope has ended, so its pixels can be copied
    // straight into the other rows.
    const qsizetype rowBytes = m_band.bytesPerLine();
    for (int y = 1; y < kBandRows; ++y)
        std::memcpy(m_band.scanLine(y), m_band.constScanLine(0), static_cast<size_t>(rowBytes));
    return m_band;
}

void ChartGrid::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    const QRect dirty = event->rect();
    if (m_scale.total <= 0) {
        p.fillRect(dirty, gantt::screenBackground);
        return;
    }
    const QImage &rows = band();
    // Identical rows let each copy start at row 0 of the band, whatever y is: a dirty height of
    // 150 takes copies of 64, 64 and 22 rows.
    for (int y = dirty.top(); y <= dirty.bottom(); y += kBandRows) {
        const int h = std::min(kBandRows, dirty.bottom() + 1 - y);
        p.drawImage(QPoint(dirty.left(), y), rows, QRect(dirty.left(), 0, dirty.width(), h));
    }
}

} // namespace velmo

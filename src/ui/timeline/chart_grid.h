#pragma once

#include "controllers/gantt_day_scale.h"

#include <QDate>
#include <QImage>
#include <QWidget>

#include <memory>

namespace velmo {

class GanttChartController;
class ScrollPosition;

// One full-height column per day of the chart with a thin right border; today's
// column is blue, Saturdays and Sundays dark grey. Draws only the visible columns.
class ChartGrid : public QWidget {
    Q_OBJECT
public:
    explicit ChartGrid(GanttChartController &controller, QWidget *parent = nullptr);

    // The chart's range or zoom changed (or the day turned).
    void relayout();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // One row of pixels of the visible columns; every row of the grid looks the
    // same, so painting stretches this row over the height instead of drawing
    // hundreds of tall thin columns.
    const QImage &strip();

    GanttChartController &m_controller;
    std::shared_ptr<ScrollPosition> m_scroll;
    DayScale m_scale;
    QDate m_today;
    QImage m_strip;
    double m_stripOffset = -1;
};

} // namespace velmo

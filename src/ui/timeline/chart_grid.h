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
// column is blue, Saturdays and Sundays dark grey, all over the screen's
// background. Draws only the visible columns.
class ChartGrid : public QWidget {
    Q_OBJECT
public:
    explicit ChartGrid(GanttChartController &controller, QWidget *parent = nullptr);

    // The chart's range or zoom changed (or the day turned).
    void relayout();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Every row of the grid looks the same: a band of identical rows of the
    // visible columns, made when the columns move and copied unscaled down the
    // area that is painted.
    const QImage &band();

    GanttChartController &m_controller;
    std::shared_ptr<ScrollPosition> m_scroll;
    DayScale m_scale;
    QDate m_today;
    QImage m_band;
    double m_bandOffset = -1;
};

} // namespace velmo

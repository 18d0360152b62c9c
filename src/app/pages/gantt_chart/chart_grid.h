#pragma once

#include "controllers/gantt_day_scale.h"

#include <QDate>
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
    explicit ChartGrid(QWidget *parent = nullptr);

    // The chart's range or zoom changed (or the day turned).
    void relayout();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    GanttChartController &m_controller;
    std::shared_ptr<ScrollPosition> m_scroll;
    DayScale m_scale;
    QDate m_today;
};

} // namespace velmo

#pragma once

#include "controllers/gantt_day_scale.h"
#include "timeline/centred_labels.h"
#include "timeline/elided_titles.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>
#include <utility>

namespace velmo {

class GanttChartController;
class ScrollPosition;

// One cell of the month row: it stands over that month's day cells.
struct MonthCell {
    QDate month; // its first day
    double x = 0;
    double width = 0;
    QString label; // "MARCH - 24"
};

// The month cells from the chart's first month until they cover every day of
// the chart (the last may reach past its end).
QList<MonthCell> monthCells(const DayScale &scale);
// "JANUARY" .. "DECEMBER".
QString monthName(int month);

// The two header rows above the grid: the months on top, the days below, on a
// blue background, scrolled sideways with the chart. Draws only the visible cells.
class ChartHeader : public QWidget {
    Q_OBJECT
public:
    explicit ChartHeader(GanttChartController &controller, QWidget *parent = nullptr);

    // The chart's range or zoom changed.
    void relayout();
    // The first and last day in view (invalid without days).
    std::pair<QDate, QDate> daysInView() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    GanttChartController &m_controller;
    std::shared_ptr<ScrollPosition> m_scroll;
    DayScale m_scale;
    QList<MonthCell> m_months;
    QList<QString> m_dayLabels; // "01" .. "31"
    QFont m_font;
    double m_dayLabelWidth = 0;
    // The month labels cut to the part of their month in view.
    ElidedTitles m_monthLabels;
    // Month labels by month, day labels by day of the month (negative keys).
    CentredLabels m_labels;
    // Dragging the header scrolls the chart.
    bool m_pressed = false;
    bool m_dragging = false;
    double m_pressX = 0;
    double m_pressOffset = 0;
};

} // namespace velmo

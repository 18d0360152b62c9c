#pragma once

#include "controllers/gantt_chart_controller.h"
#include "models/issue.h"

#include <QRectF>

#include <optional>

namespace velmo {

// Where one bar lies, in chart coordinates (x from the chart's first day, y from
// the top of the bars list). Painting and hit-testing both read this, so a press
// lands on exactly the part that is drawn under the pointer.
struct BarShape {
    bool visible = false;
    QRectF rect;
    // Width of each handle; 0 when the bar is too short for handles.
    double handleWidth = 0;

    QRectF startHandle() const { return {rect.left(), rect.top(), handleWidth, rect.height()}; }
    QRectF endHandle() const { return {rect.right() - handleWidth, rect.top(), handleWidth, rect.height()}; }
    QRectF body() const
    {
        return {rect.left() + handleWidth, rect.top(), std::max(0.0, rect.width() - 2 * handleWidth), rect.height()};
    }
    // The part of the bar under p, if any.
    std::optional<PanType> partAt(const QPointF &p) const;
};

// The drag flags that shift a bar by its dragOffset.
struct DragFlags {
    bool start = false;
    bool middle = false;
    bool end = false;

    static DragFlags of(const GanttChartController &c)
    {
        return {c.isPanStartActive, c.isPanMiddleActive, c.isPanEndActive};
    }
};

// The bar of issue in the given row, with the issue's remainingWidth refreshed.
BarShape layoutBar(Issue &issue, int row, const DayScale &scale, DragFlags drag);

// min(15, nominal width / 2 - 1), never below 0.
double handleWidthFor(double nominalWidth);

} // namespace velmo

/*
 * Turns an issue's dates and drag offset into a bar's rectangle and handle width, and finds the
 * part of that rectangle under a point.
 */
#include "timeline/bar_geometry.h"

#include "constants/gantt_chart_style.h"
#include "timeline/row_geometry.h"

#include <algorithm>

namespace velmo {

std::optional<PanType> BarShape::partAt(const QPointF &p) const
{
    if (!visible || !rect.contains(p))
        return std::nullopt;
    if (handleWidth > 0 && p.x() < rect.left() + handleWidth)
        return PanType::start;
    if (handleWidth > 0 && p.x() >= rect.right() - handleWidth)
        return PanType::end;
    return PanType::middle;
}

double handleWidthFor(double nominalWidth)
{
    // Leaves at least 2 px between the handles of a bar that has them: a width of 20 gives handles
    // of 9, a width of 40 reaches the cap of 15, and a width of 2 gives 0.
    return std::max(0.0, std::min(gantt::maxHandleWidth, nominalWidth / 2 - 1));
}

BarShape layoutBar(Issue &issue, int row, const DayScale &scale, DragFlags drag)
{
    BarShape shape;
    const qint64 remaining = scale.remainingWidth(issue.startTime, issue.endTime);
    // Stored before the early return, so it is refreshed for issues without a bar too.
    issue.remainingWidth = remaining;
    if (!issue.hasDates() || remaining < 1)
        return shape;
    const double dw = scale.dayWidth();
    const double offset = issue.dragOffset;
    double left = static_cast<double>(scale.distanceToLeftBorder(issue.startTime)) * dw;
    double right = scale.width() - static_cast<double>(scale.distanceToRightBorder(issue.endTime)) * dw;
    if (drag.start || drag.middle)
        left += offset;
    if (drag.end || drag.middle)
        right += offset;
    // A task stored with its end before its start shows as its first day.
    right = std::max(right, left + std::min(dw, scale.width() - left));
    // The width follows the dates and the dragged edge: moving the start 30 px right takes 30 off,
    // while a middle drag leaves it unchanged.
    double nominal = static_cast<double>(remaining) * dw;
    if (drag.start)
        nominal -= offset;
    if (drag.end)
        nominal += offset;
    shape.visible = true;
    shape.rect = QRectF(left, RowGeometry::rowTop(row), right - left, gantt::rowHeight);
    shape.handleWidth = handleWidthFor(nominal);
    return shape;
}

} // namespace velmo

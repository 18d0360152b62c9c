#pragma once

#include "constants/gantt_chart_style.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace velmo {

// Rows of the task list and of the bars: 30 px high, 4 px above the first and
// below the last, 2 px above and below every other, so that row i starts at
// 4 + 34 i. Both lists start below their 60 px band.
struct RowGeometry {
    static constexpr double pitch = gantt::rowHeight + 2 * gantt::rowInnerMargin;

    static double rowTop(int row) { return gantt::rowOuterMargin + pitch * row; }
    static double rowBottom(int row) { return rowTop(row) + gantt::rowHeight; }
    // Height of the whole list of count rows.
    static double contentHeight(int count)
    {
        return count <= 0 ? 0 : rowBottom(count - 1) + gantt::rowOuterMargin;
    }
    // The row whose slot (the row and its margins) holds y; -1 outside the list.
    static int slotAt(double y, int count)
    {
        if (count <= 0 || y < 0 || y >= contentHeight(count))
            return -1;
        const int row = static_cast<int>(std::floor((y - gantt::rowOuterMargin + gantt::rowInnerMargin) / pitch));
        return std::clamp(row, 0, count - 1);
    }
    // The rows that show between top and bottom (content coordinates), as [first, last]; first > last when none.
    static std::pair<int, int> visibleRows(double top, double bottom, int count)
    {
        if (count <= 0 || bottom <= top)
            return {0, -1};
        const int first = std::max(0, static_cast<int>(std::floor((top - gantt::rowOuterMargin) / pitch)));
        const int last = std::min(count - 1, static_cast<int>(std::floor((bottom - gantt::rowOuterMargin) / pitch)));
        return {first, last};
    }
};

} // namespace velmo

#pragma once

#include <QColor>

// The look of the timeline screen: its colours and sizes in logical pixels.
namespace velmo::gantt {

// Bars and task-list rows: tasks wholly before today, and all others.
inline const QColor pastIssue = QColor::fromRgba(0x649C27B0);
inline const QColor currentIssue = QColor::fromRgba(0x64F44336);
// Bar handles: before today, and from today on.
inline const QColor pastHandle = QColor::fromRgba(0xFF9C27B0);
inline const QColor currentHandle = QColor::fromRgba(0xFFF44336);
inline const QColor selectedBorder = QColor::fromRgba(0xFFFFEB3B);
inline const QColor barText = QColor::fromRgba(0xFFFFFFFF);
inline const QColor busyDots = QColor::fromRgba(0xFFFFFFFF);

// Grid of days.
inline const QColor gridLine = QColor::fromRgba(0x649E9E9E);
inline const QColor todayColumn = QColor::fromRgba(0x642196F3);
inline const QColor weekendColumn = QColor::fromRgba(0xFF424242);

// Header rows.
inline const QColor headerBackground = QColor::fromRgba(0xFF2196F3);
inline const QColor headerText = QColor::fromRgba(0xFFFFFFFF);
inline const QColor headerLine = QColor::fromRgba(0x40FFFFFF);

// Screen and task list.
inline const QColor screenBackground = QColor::fromRgba(0xFF303030);
inline const QColor screenText = QColor::fromRgba(0xFFFFFFFF);
inline const QColor rowLine = QColor::fromRgba(0x649E9E9E);
inline const QColor stripBackground = QColor::fromRgba(0xFF424242);
inline const QColor stripHover = QColor::fromRgba(0xFF616161);
inline const QColor stripArrow = QColor::fromRgba(0xFFFFFFFF);
inline const QColor scrollBarHandle = QColor::fromRgba(0x80FFFFFF);

// Rows, shared by the task list and the bars so that they line up.
inline constexpr double rowHeight = 30;
inline constexpr double rowOuterMargin = 4; // above the first row, below the last
inline constexpr double rowInnerMargin = 2; // above and below every other row
inline constexpr double headerRowHeight = 30;
inline constexpr double headerBand = 2 * headerRowHeight; // "Tasks" heading / the two header rows

// Task-list column.
inline constexpr double defaultListWidth = 520;
inline constexpr double stripWidth = 20;
inline constexpr double collapsedListWidth = stripWidth;

// Bars.
inline constexpr double barRadius = 10;
inline constexpr double maxHandleWidth = 15;
inline constexpr int barTextSize = 11;
inline constexpr int busyDotCount = 8;
inline constexpr int busyCycleMs = 1200;
inline constexpr int busyFrameMs = 75;

// Texts.
inline constexpr int headerTextSize = 12;
inline constexpr int listTextSize = 13;
inline constexpr int listHeadingSize = 18;
inline constexpr int ganttHeadingSize = 40;
inline constexpr int projectHeadingSize = 20;
inline constexpr int emptyTextSize = 22;

// Scrolling.
inline constexpr int scrollToRowMs = 300;
inline constexpr int scrollBarThickness = 10;
inline constexpr double wheelStepPixels = 60;

} // namespace velmo::gantt

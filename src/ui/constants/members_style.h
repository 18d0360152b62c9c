#pragma once

#include <QtGlobal>

// Sizes of the members page, the members dialog, the user picker and the
// "Shared with me" tile.
namespace velmo::memberslook {

// The page.
inline constexpr int columnSideMargin = 100;
inline constexpr int columnTopMargin = 30;
inline constexpr int columnBottomMargin = 50;
inline constexpr qreal pageHeadingSize = 60;
inline constexpr qreal sectionHeadingSize = 30;
inline constexpr qreal rowTextSize = 30;
inline constexpr qreal rowTextMinSize = 18;
inline constexpr int rowLabelWidth = 100;
inline constexpr qreal emptyTextSize = 26;
inline constexpr qreal waitingTextSize = 14;
inline constexpr qreal waitingGapShare = 0.02;  // of the window height
inline constexpr qreal bigGapShare = 0.05;      // of the window height
inline constexpr qreal smallGapShare = 0.03;    // of the window height
inline constexpr qreal labelGapShare = 0.04;    // of the window width

// The filled buttons ("Manage project members", "Done").
inline constexpr qreal actionTextSize = 26;
inline constexpr int actionHeight = 100;
inline constexpr int actionRadius = 8;
inline constexpr int manageMinWidth = 400;
inline constexpr int manageMaxWidth = 700;
inline constexpr qreal manageWidthShare = 0.4; // of the window width, within the limits
inline constexpr int manageIconSize = 30;
inline constexpr int manageBottomGap = 24;
inline constexpr int doneMinWidth = 200;
inline constexpr int doneMaxWidth = 300;
inline constexpr qreal doneWidthShare = 0.25; // of the dialog width, within the limits

// The members dialog.
inline constexpr int dialogWidth = 1000;
inline constexpr qreal dialogHeightShare = 0.8;
inline constexpr qreal dialogTitleSize = 40;
inline constexpr qreal userRowTextSize = 18;
inline constexpr int userRowHeight = 44;
inline constexpr int tickBoxSize = 20;
inline constexpr int dialogPadding = 16;
inline constexpr int dialogRadius = 12;

// The pilot and co-pilot fields.
inline constexpr int fieldWidth = 450;
inline constexpr int fieldHeight = 60;
inline constexpr qreal fieldTextSize = 18;
inline constexpr int fieldIconSize = 28;

// The user picker.
inline constexpr qreal pickerWidthShare = 0.3;
inline constexpr qreal pickerHeightShare = 0.5;
inline constexpr qreal pickerTitleSize = 24;
inline constexpr qreal pickerTitleSpacing = 2;
inline constexpr qreal pickerRowTextSize = 14;
inline constexpr int pickerRowHeight = 40;
inline constexpr int pickerIconSize = 22;

// Material Icons code points.
inline constexpr char16_t manageAccountsIcon = 0xf02e;
inline constexpr char16_t personAddIcon = 0xe7fe;
inline constexpr char16_t personIcon = 0xe7fd;
inline constexpr char16_t checkIcon = 0xe5ca;
inline constexpr qint64 sharedFolderIcon = 0xe2c9;

} // namespace velmo::memberslook

#pragma once

#include <QtGlobal>

// Sizes of the assets column and its dialogs.
namespace velmo::assetlook {

inline constexpr int columnWidth = 320;
inline constexpr int drawerWidth = 400;
inline constexpr qreal headingHeightShare = 0.12;
inline constexpr qreal listHeightShare = 0.77;
inline constexpr int headingSize = 24;
inline constexpr qreal headingLetterSpacing = 4;
inline constexpr int emptyTextSize = 18;

// Rows of the list
inline constexpr int rowHeight = 44;
inline constexpr int rowPadding = 12;
inline constexpr int groupIndent = 14;
inline constexpr int rowIconSize = 22;
inline constexpr int rowIconGap = 10;
inline constexpr int rowNameSize = 15;
inline constexpr int groupNameSize = 16;
inline constexpr int rowButtonSize = 32;
inline constexpr int rowButtonIconSize = 22;
inline constexpr int rowButtonGap = 4;
inline constexpr int menuFadeMs = 100;

// Dialogs
inline constexpr int dialogWidth = 1000;
inline constexpr qreal dialogHeightShare = 0.50;
inline constexpr qreal dialogWithNewCategoryHeightShare = 0.60;
// The upload dialog's file area (500 x 300) and the category rows fit without scrolling.
inline constexpr qreal uploadDialogExtraHeightShare = 0.20;
inline constexpr int chooserWidth = 1000;
inline constexpr int chooserHeight = 600;
inline constexpr int chooserEntrySize = 36;
inline constexpr int chooserOrSize = 22;
inline constexpr int renameWidth = 650;
inline constexpr int renameHeight = 400;

// The file area of the upload dialog
inline constexpr int filesAreaWidth = 500;
inline constexpr int filesAreaHeight = 300;
inline constexpr int fileTileMaxWidth = 200;
inline constexpr int fileTileGap = 20;
inline constexpr int uploadButtonSize = 120;

} // namespace velmo::assetlook

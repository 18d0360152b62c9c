#pragma once

#include <QtGlobal>

// Sizes of the profile drawer and of the "Edit name" dialog.
namespace velmo::sizes::drawer {

inline constexpr int width = 304;
inline constexpr int topGap = 50;
inline constexpr qreal avatarRadius = 50;
inline constexpr qreal avatarFontSize = 30;
inline constexpr int headerHeight = 200;
inline constexpr int nameSize = 20;
inline constexpr qreal nameLetterSpacing = 2;
inline constexpr int nameWeight = 700;
inline constexpr int nameMaxLines = 2;

// drawerRow
inline constexpr int rowPaddingH = 20;
inline constexpr int rowPaddingV = 16;
inline constexpr int rowTextSize = 20;
inline constexpr int rowIconSize = 24;

// The dark-mode switch
inline constexpr int switchWidth = 80;
inline constexpr int switchHeight = 30;
inline constexpr int switchAnimationMs = 200;

// The LOGOUT row: its height is a share of the window's height, the gap a share of its width.
inline constexpr qreal logoutHeightShare = 0.10;
inline constexpr int logoutIconSize = 30;
inline constexpr qreal logoutGapShare = 0.02;
inline constexpr int logoutTextSize = 30;
inline constexpr qreal logoutLetterSpacing = 5;

// editNamePopUp
inline constexpr int editDialogWidth = 650;
inline constexpr int editDialogHeight = 400;
inline constexpr int editTitleSize = 50;
inline constexpr qreal editTitleLetterSpacing = 6;
inline constexpr int editTitleWeight = 700;
inline constexpr int editLineGap = 10;
inline constexpr int editLineThickness = 3;
inline constexpr int editLabelSize = 30;
inline constexpr qreal editLabelOpacity = 0.54;
inline constexpr qreal editButtonGapShare = 0.025;
inline constexpr int editDialogPadding = 24;

} // namespace velmo::sizes::drawer

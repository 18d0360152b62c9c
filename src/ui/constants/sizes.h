/*
 * Gives window limits, width breakpoints, title bar measures and the sizes of dialogs, snack bars
 * and text as compile-time constants, so including the header adds no state and no start-up work.
 * Whole numbers are used as they stand, while the Share values are fractions that a caller
 * multiplies by a measured length: TitleBar takes its shares of the screen width and rounds the
 * result to whole pixels. Changing a share therefore shifts the layout at every window width.
 */
#pragma once

#include <QtGlobal>

namespace velmo::sizes {

// Window
inline constexpr int windowMinWidth = 1200;
inline constexpr int windowMinHeight = 1000;
inline constexpr int scaleAboveWidth = 2460;

// Width breakpoints of the screens
inline constexpr int narrowBelow = 800;        // labels above fields, small headings
inline constexpr int dialogButtonsLeftBelow = 1000;
// Compared with the width of the board's body, not of the window: at 1200 the three columns share
// the width, at 1199 they get a fixed width and the row scrolls sideways.
inline constexpr int boardColumnsSideBySide = 1200;
inline constexpr int notesInRowFrom = 1500;
inline constexpr int assetsInRowFrom = 1800;

// Title bar
inline constexpr int titleBarHeight = 56;
inline constexpr int windowButtonWidth = 46;
inline constexpr int titleBarLeftInset = 30;
// Share of the screen width held by the back arrow, logo and page name: 1200 * 0.60 gives 720
// pixels, and the drag area gets what the remaining widgets leave over.
inline constexpr qreal titleBarLeadingShare = 0.60;
inline constexpr qreal authTitleBarLeadingShare = 0.30;
inline constexpr qreal titleBarLogoGapShare = 0.01;
inline constexpr int avatarToButtons = 50;
inline constexpr int pageNameSize = 20;
inline constexpr qreal pageNameLetterSpacing = 4;

// Dialog pieces
inline constexpr int popUpTextFieldWidth = 450;
inline constexpr int popUpTextFieldHeight = 70;
inline constexpr int popUpTextFieldFontSize = 16;
inline constexpr qreal popUpHintLetterSpacing = 2;
inline constexpr int fieldErrorFontSize = 12;
inline constexpr qreal popupButtonWideShare = 0.10;
inline constexpr qreal popupButtonNarrowShare = 0.30;
inline constexpr qreal popupButtonHeightShare = 0.05;
inline constexpr int popupButtonLabelSize = 15;
inline constexpr int closeButtonSize = 32;
inline constexpr int closeIconSize = 20;

// Common pieces
inline constexpr int plusIconSize = 50;
inline constexpr qreal plusIconBoxHeightShare = 0.07;
inline constexpr int loadingIndicatorSize = 50;
inline constexpr int loadingCycleMs = 1200;
inline constexpr int cachedImageSize = 40;
inline constexpr int cachedImageDrawerSize = 90;
inline constexpr int cachedImageAppBarMargin = 8;
inline constexpr int imageFadeInMs = 500;
inline constexpr int avatarRadius = 20;
inline constexpr int avatarFontSize = 20;
inline constexpr int photoViewBackSize = 40;
inline constexpr int photoViewBackMargin = 20;

// Snack bars
inline constexpr int snackBarMaxWidth = 600;
inline constexpr int snackBarTitleSize = 24;
inline constexpr int snackBarMessageSize = 22;
inline constexpr int snackBarPaddingH = 16;
inline constexpr int snackBarPaddingV = 14;
inline constexpr int snackBarRadius = 4;

// Text
inline constexpr int txtWideFrom = 600; // txt allows 10 lines from this width, else 2
inline constexpr int txtWideMaxLines = 10;
inline constexpr int txtNarrowMaxLines = 2;
inline constexpr qreal txtShrinkRange = 5;
inline constexpr int popTextSize = 14;

} // namespace velmo::sizes

#pragma once

#include <QtGlobal>

// Sizes of the sign-in screen. Shares are of the window's height unless named otherwise.
namespace velmo::sizes::auth {

inline constexpr int boxWidth = 450;
inline constexpr qreal boxHeightShare = 0.80;
inline constexpr int sidePanelFromWidth = 1500;

// Texts
inline constexpr int headingSize = 30;
inline constexpr int subtitleSize = 14;
inline constexpr int linkSize = 14;
inline constexpr int orSize = 12;
inline constexpr int orGap = 16;
inline constexpr int sidePanelTextSize = 22;

// Text fields
inline constexpr int fieldWidth = 450;
inline constexpr int fieldHeight = 70;
inline constexpr int fieldFontSize = 16;
inline constexpr qreal hintLetterSpacing = 2;
inline constexpr int fieldPaddingH = 16;
inline constexpr int eyeIconSize = 24;

// Buttons
inline constexpr int buttonWidth = 150;
inline constexpr int buttonHeight = 70;
inline constexpr int buttonTextSize = 14;
inline constexpr int googleButtonWidth = 450;
inline constexpr int googleButtonHeight = 70;
inline constexpr int googleTextSize = 22;
inline constexpr int googleIconGap = 20;

// Gaps
inline constexpr qreal gapAfterHeading = 0.05;
inline constexpr qreal gapAfterSubtitle = 0.02;
inline constexpr qreal gapAfterField = 0.01;
inline constexpr qreal gapBeforeButtons = 0.05;
inline constexpr qreal gapAroundOr = 0.03;
inline constexpr qreal sidePanelGap = 0.02;

// The login box's watermark: its opacity, and its top as a share of the height left free.
inline constexpr qreal watermarkOpacity = 0.10;
inline constexpr qreal watermarkTopShare = 0.15;

} // namespace velmo::sizes::auth

#pragma once

#include <QColor>
#include <QtGlobal>

// Sizes and colours of the notes section.
namespace velmo::notes {

// Frame
inline constexpr int sectionPadding = 16;
inline constexpr int titleSize = 24;
inline constexpr qreal titleLetterSpacing = 6;
inline constexpr int emptyTextSize = 18;
inline constexpr int searchFieldHeight = 40;
inline constexpr int searchIconSize = 22;
inline constexpr int filterIconSize = 24;

// A note (usersMsg)
inline constexpr int noteMarginV = 8;
inline constexpr int avatarSide = 40;         // the profile picture badge at its default size
inline constexpr int avatarLetterSize = 20;
inline constexpr int avatarGap = 8;
inline constexpr int usernameSize = 22;
inline constexpr int usernameWeight = 700;
inline constexpr int timeSize = 13;
inline constexpr int textSize = 18;
inline constexpr int textWeight = 500;
inline constexpr int headerGap = 4;           // under the header line
inline constexpr int filesGap = 8;            // between the text and the file grid

// The file grid (fileContainerForUserMsg): square tiles at most this wide, no gaps.
inline constexpr int tileMaxWidth = 300;
inline constexpr int tileInset = 4;           // the picture inside its tile
inline constexpr int tileRadius = 10;
inline constexpr int tileNameSize = 16;
inline constexpr int tileSizeTextSize = 12;
inline constexpr int progressBarHeight = 22;
inline constexpr int progressTextSize = 13;
inline constexpr int errorIconSize = 36;

// The composer (commentBox)
inline constexpr qreal composerHeightShare = 0.20; // of the window height
inline constexpr int composerMinHeight = 120;
inline constexpr int composerTextSize = 16;
inline constexpr int composerIconSize = 24;
inline constexpr int composerErrorSize = 12;
inline constexpr qreal previewWidthShare = 1.0 / 20;  // of the window width
inline constexpr qreal previewHeightShare = 1.0 / 10; // of the window height
inline constexpr int previewMinSide = 56;
inline constexpr int previewNameSize = 11;
inline constexpr int previewCloseSize = 16;
inline const QColor previewFill = QColor::fromRgba(0xFF736879);

// Scrolling to the newest note
inline constexpr int scrollToEndMs = 300;
// Sending clears the field this long after the post started.
inline constexpr int clearFieldAfterMs = 50;

// The veil over the section while files are dragged over it.
inline const QColor lightVeil = QColor::fromRgba(0xB3FFFFFF);
inline const QColor darkVeil = QColor::fromRgba(0xB3000000);
inline constexpr int veilTextSize = 22;

// Material Icons code points used only here.
inline constexpr char16_t brokenImageGlyph = 0xe3ad;
inline constexpr char16_t filterListGlyph = 0xe152;
inline constexpr char16_t uploadFileGlyph = 0xe9fc;

} // namespace velmo::notes

#pragma once

#include <QColor>
#include <QtGlobal>

namespace velmo::board {

// Status strips along the top of the cards, by column.
inline const QColor todoStrip = QColor::fromRgba(0xFF9E9E9E);
inline const QColor inProgressStrip = QColor::fromRgba(0xFFFDD835);
inline const QColor completedStrip = QColor::fromRgba(0xFF69F0AE);

// Column title bar (statusContainer): accent fill, white bold capitals.
inline constexpr qreal statusBarHeightShare = 0.03; // of the window height
inline constexpr int statusBarMinHeight = 24;
inline constexpr int statusBarRadius = 8;
inline constexpr int statusBarFontSize = 15;
inline constexpr qreal statusBarLetterSpacing = 2;

// Column
inline constexpr qreal columnGapShare = 0.02;        // between title bar and panel
inline constexpr qreal columnPanelHeightShare = 0.73; // of the window height
inline constexpr int scrolledColumnWidth = 400;       // below the side-by-side width
inline constexpr int columnSpacing = 16;
inline constexpr int panelPadding = 10;
inline constexpr int emptyTextSize = 16;
inline constexpr int busyTextSize = 16;

// Header
inline constexpr int headerTitleSize = 26;
inline constexpr int headerSubtitleSize = 16;
inline constexpr int headerCaptionSize = 13;
inline constexpr int headerSpacing = 12;
inline constexpr int badgeRadius = 20;
inline constexpr int badgeLetterSize = 18;
inline constexpr int groupAddIconSize = 50;
inline constexpr int addMembersButtonHeight = 44;

// Cards
inline constexpr int cardMargin = 6;       // around each card inside the list
inline constexpr int cardPadding = 12;
inline constexpr int cardRadius = 10;
inline constexpr int stripHeight = 6;
inline constexpr int cardGap = 8;          // between the rows of a card
inline constexpr int titleSize = 16;
inline constexpr int titleWeight = 700;
inline constexpr int bodySize = 13;
inline constexpr int bodyWeight = 500;
inline constexpr int dateSize = 13;
inline constexpr int dateWeight = 700;
inline constexpr int phaseSize = 13;
inline constexpr int phaseWeight = 600;
inline constexpr int prioritySize = 12;
inline constexpr int avatarRadius = 20;
inline constexpr int avatarLetterSize = 16;
inline constexpr int menuIconSize = 22;
inline constexpr int collapsedTitleLines = 2;
inline constexpr int collapsedDescriptionLines = 5;
inline constexpr int phaseLines = 2;
// The expanded face shows whole texts up to these many lines, then an ellipsis:
// laying out and drawing a card stays within a frame whatever its texts hold.
inline constexpr int expandedTitleLines = 12;
inline constexpr int expandedDescriptionLines = 60;
inline constexpr int expandedPhaseLines = 6;
inline constexpr qreal descriptionShare = 2.0 / 3.0; // of the card's inner width
inline const QColor lightCardFill = QColor::fromRgba(0xFFFFFFFF);
inline const QColor lightCardBorder = QColor::fromRgba(0xFFE8E2E6);
inline const QColor darkCardFill = QColor::fromRgba(0xFF3B3539);
inline const QColor darkCardBorder = QColor::fromRgba(0xFF4A4347);
inline const QColor lightTitleText = QColor::fromRgba(0xFF5E5361);
inline const QColor darkTitleText = QColor::fromRgba(0xFFFFFFFF);
inline const QColor darkBodyText = QColor::fromRgba(0xCCFFFFFF);
inline const QColor lightDivider = QColor::fromRgba(0x22000000);
inline const QColor darkDivider = QColor::fromRgba(0x33FFFFFF);
inline const QColor focusRing = QColor::fromRgba(0xFF736879);

// Deliverable tiles on the expanded card
inline constexpr int tileMaxWidth = 100;
inline constexpr int tileSpacing = 30;
inline constexpr int tileRadius = 10;
inline constexpr int tilePadding = 6;
inline constexpr int tileTextSize = 12;
inline constexpr int tileLines = 2;
inline constexpr int deliverablesCaptionSize = 13;

} // namespace velmo::board

namespace velmo::taskdialog {

// Material Icons code points used by the task dialogs and the board header.
inline constexpr char16_t personAddIcon = 0xe7fe;
inline constexpr char16_t personIcon = 0xe7fd;
inline constexpr char16_t dateRangeIcon = 0xe916;
inline constexpr char16_t groupAddIcon = 0xe7f0;
inline constexpr char16_t attachFileIcon = 0xe226;
inline constexpr char16_t closeIcon = 0xe5cd;

// Sizes of the task dialogs.
inline constexpr qreal addDialogWidthShare = 0.80;
inline constexpr qreal addDialogHeightShare = 0.70;
inline constexpr int editDialogWidth = 650;
inline constexpr int editDialogHeight = 400;          // at least
inline constexpr qreal editDialogMaxHeightShare = 0.90; // of the window height, at most
inline constexpr qreal chooserWidthShare = 0.30;
inline constexpr qreal chooserHeightShare = 0.50;
inline constexpr int chooserRowsFrom = 600; // window width from which the chooser shows list rows
inline constexpr qreal deliverablesDialogWidthShare = 0.50;
inline constexpr qreal deliverablesDialogHeightShare = 0.40;
inline constexpr qreal labelBoxShare = 0.10;     // of the window width
inline constexpr qreal memberFieldShare = 0.20;  // of the window width
inline constexpr qreal descriptionHeightShare = 0.10;
inline constexpr int descriptionMaxLines = 1000;
inline constexpr int phaseDropDownWidth = 450;
inline constexpr int fieldMinWidth = 220;  // a text field or the phase drop-down in a narrow dialog
inline constexpr int pickerMinWidth = 160; // a member or date field in a narrow dialog
inline constexpr int fieldHeight = 50;
inline constexpr qreal radioGroupShare = 0.30;
inline constexpr qreal radioGroupNarrowShare = 0.50;
inline constexpr qreal priorityGroupHeightShare = 0.20;
inline constexpr qreal answerGroupHeightShare = 0.10;
inline constexpr qreal radioLabelShare = 0.08;
inline constexpr int radioChoiceSpacing = 8; // between the choices of a radio group
inline constexpr int radioLabelGap = 4;       // between a radio button and its label
inline constexpr int titleSize = 26;
inline constexpr int labelSize = 16;
inline constexpr int captionSize = 16;
inline constexpr int radioLabelSize = 15;
inline constexpr int dialogPadding = 20;
inline constexpr int rowSpacing = 14;
inline constexpr int dialogRadius = 12;
inline constexpr int datePickerWidth = 460;
inline constexpr int datePickerHeight = 360;

// The deliverables area
inline constexpr int progressBarWidth = 350;
inline constexpr int progressBarHeight = 40;
inline constexpr int progressBarMinHeight = 20;
inline constexpr int uploadTileMaxWidth = 200;
inline constexpr int uploadTileSpacing = 20;
inline constexpr qreal uploadAreaShare = 0.20; // of the window width and height
inline constexpr int uploadAreaMinWidth = 200; // in a narrow dialog
inline constexpr int areaTextSize = 15;

// The add-deliverables dialog
inline constexpr int deliverablesTitleWide = 40;
inline constexpr int deliverablesTitleNarrow = 20;
inline constexpr int deliverablesTextWide = 20;
inline constexpr int deliverablesTextNarrow = 15;

} // namespace velmo::taskdialog

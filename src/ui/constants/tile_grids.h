#pragma once

#include <QColor>
#include <QtGlobal>

// Sizes and colours of the departments and projects screens, the project
// dashboard's frame and the navigation column.
namespace velmo::gridlook {

// Backgrounds of the departments and projects screens (their texts are white).
inline const QColor screenBackgroundLight = QColor::fromRgba(0xFF3E3843);
inline const QColor screenBackgroundDark = QColor::fromRgba(0xFF232026);

// Heading of both screens
inline constexpr int headingWideSize = 80;
inline constexpr int headingNarrowSize = 40;
inline constexpr qreal headingLetterSpacing = 8;
inline constexpr qreal headingGapShare = 0.03;  // of the window height, under the heading
inline constexpr int departmentHeadingBox = 75;  // the department's icon beside the projects heading
inline constexpr int departmentHeadingIcon = 40;
inline constexpr int departmentHeadingGap = 20;

// Search row
inline constexpr qreal searchFieldWidthShare = 0.17;  // of the window width
inline constexpr qreal searchIconHeightShare = 0.015; // of the window height
inline constexpr int searchFontSize = 18;
inline constexpr int gridBelowSearch = 80;

// Grid areas: share of the window's width, and of its height at the top / scrolled.
inline constexpr qreal departmentsAreaWidthShare = 0.70;
inline constexpr qreal projectsAreaWidthShare = 0.50;
inline constexpr qreal areaHeightAtTopShare = 0.50;
inline constexpr qreal areaHeightScrolledShare = 0.60;
inline constexpr int areaHeightAnimationMs = 1000;
inline constexpr qreal emptyAreaWidthShare = 0.70;
inline constexpr qreal emptyAreaHeightShare = 0.50;
inline constexpr int emptyTextSize = 24;
inline constexpr qreal bottomGapShare = 0.05;

// Scroll bar and fading edges of the grids
inline constexpr int scrollBarThickness = 15;
inline constexpr int scrollBarRadius = 7; // a pill: half the thickness (radius 50 clamps to it)
inline const QColor scrollBarTrack = QColor::fromRgba(0x40FFFFFF);
inline const QColor scrollBarThumb = QColor::fromRgba(0xFFFFFFFF);
inline constexpr qreal fadingEdgeShare = 0.10; // of the grid's height

// Department tiles
inline constexpr int departmentTileMaxWidth = 300;
inline constexpr int departmentTileHeight = 150;
inline constexpr int departmentTileColumnGap = 150;
inline constexpr int departmentTileRowGap = 0;
inline constexpr int departmentIconBox = 60;
inline constexpr int departmentIconSize = 36;
inline constexpr int departmentIconBorder = 2;
inline constexpr int departmentIconRadius = 12;
inline constexpr int departmentTitleGap = 10;
inline constexpr int departmentTitleSize = 30;
inline constexpr int departmentTitleMinSize = 24;
inline constexpr int departmentTitleMaxLines = 2; // after shrinking to the minimum on one line
inline constexpr qreal departmentTitleLetterSpacing = 2;

// Project sections and tiles
inline constexpr int sectionSpacing = 24;
inline constexpr int sectionHeadingSize = 24;
inline constexpr int sectionHeadingHeight = 34;
inline constexpr int sectionHeadingGap = 10;
inline constexpr int sectionRightFree = 100;
inline constexpr int sectionBottomFree = 10;
inline constexpr int projectTileMaxWidth = 200;
inline constexpr int projectTileGap = 20;
inline constexpr int projectTileRadius = 12;
inline constexpr int projectTilePadding = 10;
inline const QColor projectTileFill = QColor::fromRgba(0x80958890);
inline const QColor projectTileHoverFill = QColor::fromRgba(0xFF958890);
inline constexpr int projectTitleSize = 30;
inline constexpr int projectTitleMinSize = 24;
inline constexpr int projectTitleMaxLines = 3;
inline constexpr qreal projectTitleLetterSpacing = 2;

// Titles longer than this are cut before they are measured: no tile shows more.
inline constexpr int tileTitleMeasureLimit = 400;

// Dialogs
inline constexpr int departmentPopupWidth = 800;
inline constexpr qreal departmentPopupHeightShare = 0.40;
inline constexpr int projectPopupWidth = 1000;
inline constexpr qreal projectPopupHeightShare = 0.50;
inline constexpr qreal projectPopupNewCategoryHeightShare = 0.60;
inline constexpr int popupHeadingSize = 50;
inline constexpr qreal popupHeadingLetterSpacing = 6;
inline constexpr int popupLabelSize = 20;
inline constexpr qreal iconDropdownWidthShare = 0.10;
inline constexpr qreal iconDropdownHeightShare = 0.05;
inline constexpr qreal iconMenuItemHeightShare = 0.05;
inline constexpr qreal iconMenuMaxHeightShare = 0.40;
inline constexpr int iconDropdownGlyph = 32;
inline constexpr qreal descriptionFieldHeightShare = 0.10;
inline constexpr int descriptionMaxLines = 1000;
inline constexpr int categoryDropDownWidth = 450;
inline constexpr int categoryDropDownHeight = 60;
inline const QColor categoryDropDownDarkFill = QColor::fromRgba(0x1F000000);

// Navigation column
inline constexpr int navColumnWidth = 100;
inline constexpr qreal navIconHeightShare = 0.04;
inline constexpr int navIconMargin = 24;
inline constexpr int navFolderIconSize = 50;

// Dashboard frame
inline constexpr int assetsColumnWidth = 320;
inline constexpr int assetsDrawerWidth = 400;
inline constexpr int notesDrawerWidth = 500;
inline constexpr int mainSectionShares = 5;
inline constexpr int notesSectionShares = 2;
inline constexpr int sideTitleSize = 24;
inline constexpr qreal sideTitleLetterSpacing = 6;
inline constexpr qreal sideHeadingHeightShare = 0.12;

} // namespace velmo::gridlook

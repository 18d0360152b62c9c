// Tiles that leave their titles room: the narrowest width a text reads whole
// at, shrinking before wrapping, and grids that take fewer columns rather than
// tiles too narrow for their titles.

#include "kit/auto_size_text.h"
#include "kit/tile_grid_view.h"
#include "kit/tile_width.h"

#include <gtest/gtest.h>

#include <QScrollBar>

using namespace velmo;

namespace {

AutoSizeTextStyle tileStyle()
{
    AutoSizeTextStyle style;
    style.fontSize = 30;
    style.minFontSize = 24;
    style.maxLines = 2;
    style.letterSpacing = 2;
    style.fewestLines = true;
    return style;
}

struct WholeCase {
    const char *text;
    int lines; // at the narrowest width
};

class NarrowestWhole : public ::testing::TestWithParam<WholeCase> {};

// At the width found the text is whole, one pixel less it is not; words stay
// whole whenever they fit.
TEST_P(NarrowestWhole, IsTheEdgeOfReadingWhole)
{
    const QString text = QString::fromUtf8(GetParam().text);
    const int width = AutoSizeText::narrowestWholeWidth(text, tileStyle(), 1000);
    ASSERT_LT(width, 1000);
    EXPECT_TRUE(AutoSizeText::drawsWholeAt(text, tileStyle(), width));
    EXPECT_FALSE(AutoSizeText::drawsWholeAt(text, tileStyle(), width - 1));
    AutoSizeText shown(text, tileStyle());
    shown.resize(width, 200);
    EXPECT_FALSE(shown.isCut());
    EXPECT_EQ(shown.lineCount(), GetParam().lines);
    EXPECT_EQ(shown.fittedFontSize(), 24); // the narrowest has nothing to spare
}

INSTANTIATE_TEST_SUITE_P(Titles, NarrowestWhole,
                         ::testing::Values(WholeCase{"FINANCE", 1}, WholeCase{"MARKETING AND SALES", 2},
                                           WholeCase{"ENGINEERING SERVICES", 2}, WholeCase{"SHARED WITH ME", 2}));

TEST(NarrowestWhole, AWordWiderThanTheRoomMayBreakButNothingIsCut)
{
    const QString word(20, QLatin1Char('W'));
    const int width = AutoSizeText::narrowestWholeWidth(word, tileStyle(), 300);
    EXPECT_LT(width, 300);
    AutoSizeText shown(word, tileStyle());
    shown.resize(width, 200);
    EXPECT_FALSE(shown.isCut());
    EXPECT_EQ(shown.lineCount(), 2);
    // Nothing reads whole: the whole room.
    EXPECT_EQ(AutoSizeText::narrowestWholeWidth(QString(200, QLatin1Char('W')), tileStyle(), 300), 300);
}

TEST(FewestLines, ShrinksOnOneLineBeforeItWraps)
{
    AutoSizeText text(QStringLiteral("MARKETING AND SALES"), tileStyle());
    const int oneLineAt24 = AutoSizeText::narrowestWholeWidth(text.text(), [] {
        AutoSizeTextStyle s = tileStyle();
        s.maxLines = 1;
        return s;
    }(), 2000);
    text.resize(oneLineAt24, 100);
    EXPECT_EQ(text.lineCount(), 1);
    EXPECT_EQ(text.fittedFontSize(), 24);
    text.resize(oneLineAt24 - 1, 100);
    EXPECT_EQ(text.lineCount(), 2);
    EXPECT_FALSE(text.isCut());

    AutoSizeTextStyle wraps = tileStyle();
    wraps.fewestLines = false; // the plain rule wraps at the largest size instead
    AutoSizeText plain(text.text(), wraps);
    plain.resize(oneLineAt24, 100);
    EXPECT_EQ(plain.lineCount(), 2);
    EXPECT_GT(plain.fittedFontSize(), 24);
}

TEST(NeededTileWidth, IsTheWidestTitlesNeedPlusTheChromeUpToTheMaximum)
{
    const QStringList titles{QStringLiteral("HR"), QStringLiteral("ENGINEERING SERVICES"), QStringLiteral("IT")};
    const int text = AutoSizeText::narrowestWholeWidth(titles.at(1), tileStyle(), 1000);
    EXPECT_EQ(neededTileWidth(titles, tileStyle(), 71, 1000), 71 + text);
    EXPECT_EQ(neededTileWidth(titles, tileStyle(), 71, 150), 150);
    EXPECT_EQ(neededTileWidth({}, tileStyle(), 71, 300), 0);
}

struct ColumnsCase {
    int viewport;
    int minTile;
    int columns;
    int tileWidth;
};

class GridColumns : public ::testing::TestWithParam<ColumnsCase> {};

// Tiles at most 300 wide, 150 apart: the minimum takes columns away, never
// makes a tile wider than the maximum.
TEST_P(GridColumns, FewerColumnsRatherThanNarrowTiles)
{
    const ColumnsCase c = GetParam();
    TileGridView::Metrics m;
    m.maxTileWidth = 300;
    m.tileHeight = 150;
    m.columnGap = 150;
    TileGridView grid(m, [](QWidget *viewport) { return new QWidget(viewport); }, [](QWidget *, int, int) {});
    grid.setSections({{QString(), 9}});
    grid.resize(1000, 600);
    grid.show();
    grid.resize(c.viewport + grid.width() - grid.viewport()->width(), 600);
    grid.setMinTileWidth(c.minTile);
    const int viewport = grid.viewport()->width();
    ASSERT_EQ(viewport, c.viewport);
    EXPECT_EQ(grid.columnCount(0), c.columns);
    EXPECT_EQ(grid.tileSize(0).width(), c.tileWidth);
    EXPECT_LE(grid.tileRect(0, c.columns - 1).right(), viewport);
}

INSTANTIATE_TEST_SUITE_P(Widths, GridColumns,
                         ::testing::Values(ColumnsCase{1329, 0, 4, 219}, ColumnsCase{1329, 219, 4, 219},
                                           ColumnsCase{1329, 260, 3, 300}, ColumnsCase{1329, 500, 3, 300},
                                           ColumnsCase{825, 0, 3, 175}, ColumnsCase{825, 250, 2, 300},
                                           ColumnsCase{200, 280, 1, 200}));

} // namespace

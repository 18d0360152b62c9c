// Department, "Shared with me" and project tiles read their names whole at
// every window width from 1200 px: the text shrinks, then wraps, and the grid
// takes fewer columns rather than narrower tiles.

#include "departments/department_box.h"
#include "kit/tile_grid_view.h"
#include "members/shared_projects_grid.h"
#include "projects/project_box.h"
#include "layout_fixture.h"

namespace velmo::test {
namespace {

using namespace Qt::StringLiterals;

class TileTitles : public LayoutFixture, public ::testing::WithParamInterface<int> {
protected:
    // Scrolls through the whole grid; calls check on every tile it shows.
    template<typename Tile>
    static int forEveryTile(TileGridView *grid, const std::function<void(Tile *)> &check)
    {
        int seen = 0;
        for (qsizetype s = 0; s < grid->sections().size(); ++s) {
            for (int i = 0; i < grid->sections().at(s).count; ++i) {
                grid->ensureVisible(int(s), i);
                auto *tile = qobject_cast<Tile *>(grid->visibleTile(int(s), i));
                EXPECT_NE(tile, nullptr);
                if (tile) {
                    check(tile);
                    ++seen;
                }
            }
        }
        return seen;
    }
};

TEST_P(TileTitles, DepartmentNamesAndSharedWithMeReadWhole)
{
    sizeWindow(GetParam());
    DepartmentsGrid *page = openDepartments();
    settleLayout();
    QStringList titles;
    const int seen = forEveryTile<DepartmentBox>(page->grid(), [&](DepartmentBox *tile) {
        titles.append(tile->title());
        EXPECT_LE(tile->width(), 300);
        EXPECT_FALSE(tile->titleText()->isCut()) << tile->title().toStdString() << " at " << tile->width();
        EXPECT_LE(tile->titleText()->lineCount(), 2);
        EXPECT_GE(tile->titleText()->fittedFontSize(), 24);
        EXPECT_LE(tile->titleText()->geometry().right(), tile->width());
        // One line as long as the name fits on one at the smallest size.
        if (!tile->title().contains(u' ')) {
            EXPECT_EQ(tile->titleText()->lineCount(), 1) << tile->title().toStdString();
        }
    });
    EXPECT_EQ(seen, departmentNames().size() + 1);
    EXPECT_EQ(titles.last(), u"Shared with me"_s);
    EXPECT_GE(page->grid()->columnCount(0), 2);
}

TEST_P(TileTitles, ProjectTitlesReadWhole)
{
    sizeWindow(GetParam());
    openDepartments();
    auto *page = open<ProjectsGrid>(routes::projects, {{u"departmentId"_s, department}});
    ASSERT_TRUE(waitUntil([&] { return page->body() == GridScreenFrame::Body::Grid; }));
    settleLayout();
    const int seen = forEveryTile<ProjectBox>(page->grid(), [](ProjectBox *tile) {
        EXPECT_LE(tile->width(), 200);
        EXPECT_FALSE(tile->titleText()->isCut()) << tile->title().toStdString() << " at " << tile->width();
        EXPECT_GE(tile->titleText()->fittedFontSize(), 24);
    });
    EXPECT_EQ(seen, 4);
}

INSTANTIATE_TEST_SUITE_P(Widths, TileTitles, ::testing::Values(1200, 1440, 1920, 2560));

// A name far longer than a tile still holds the tile's width and ends in an
// ellipsis after two lines; the other tiles keep their columns' width.
TEST_F(LayoutFixture, AnOverlongNameIsCutAfterTwoLinesWithinTheTile)
{
    seedDepartment(QString(60, u'W'), 40);
    sizeWindow(1920);
    DepartmentsGrid *page = openDepartments();
    settleLayout();
    TileGridView *grid = page->grid();
    const int last = grid->sections().at(0).count - 2; // before "Shared with me"
    grid->ensureVisible(0, last);
    auto *tile = qobject_cast<DepartmentBox *>(grid->visibleTile(0, last));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->width(), 300);
    EXPECT_TRUE(tile->titleText()->isCut());
    EXPECT_EQ(tile->titleText()->lineCount(), 2);
    EXPECT_LE(tile->titleText()->geometry().right(), tile->width());
}

} // namespace
} // namespace velmo::test

/*
 * Opens the project dashboard on a seeded department and project and checks which side columns and
 * drawer icons appear at each window width, what the title says, and how loading and a failed read
 * end. Most tests go through openLoaded, which waits until the page has read its project; the two
 * about loading itself call open directly. Sizes and visibility are read after a resize and a
 * settle. The drawers are reached through the OverlayHost singleton and the route through the
 * Navigator singleton.
 */
#include "assets/assets_section.h"
#include "dashboard/custom_appbar.h"
#include "dashboard/dashboard_side_section.h"
#include "dashboard/left_side_icons.h"
#include "kit/auto_size_text.h"
#include "constants/tile_grids.h"
#include "notes/notes_section.h"
#include "shell/overlay_host.h"
#include "support/desktop_services.h"
#include "support/departments_fixture.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using namespace velmo;
using velmo::test::runTask;
using velmo::test::waitUntil;

namespace {

class DashboardFrame : public test::ScreenFixture {
protected:
    // The order matters: the base class comes first, the project needs the id of its department,
    // and the department is read only after both have been stored.
    void SetUp() override
    {
        ScreenFixture::SetUp();
        departmentId = seedDepartment(QStringLiteral("Lab"), 0);
        projectId = seedProject(departmentId, QStringLiteral("Lens"), QStringLiteral("Optics"), 1);
        runTask(departments->getDepartmentInfo(uid, departmentId));
    }
    // Opens the page and waits for its project. A wait that runs out is recorded as a failure but
    // does not end the test, so the page is returned in any case.
    ProjectDashboard *openLoaded()
    {
        auto *page = open<ProjectDashboard>(routes::dashboard, {{QStringLiteral("projectId"), projectId}});
        EXPECT_TRUE(waitUntil([&] { return page && !page->isLoading(); }));
        return page;
    }
    QString departmentId;
    QString projectId;
};

} // namespace

struct BreakpointCase {
    int width;
    bool assets;
    bool notes;
    bool folderIcon;
    bool commentIcon;
};

class DashboardBreakpoints : public DashboardFrame, public ::testing::WithParamInterface<BreakpointCase> {};

TEST_P(DashboardBreakpoints, ColumnsInTheRowAndDrawerIcons)
{
    auto *page = openLoaded();
    window->resize(GetParam().width, 1080);
    settle();
    // If the page did not take the full window width, the case would test another breakpoint than
    // the one it names, so it stops here.
    ASSERT_EQ(page->width(), GetParam().width);
    EXPECT_EQ(page->assetsColumn()->isVisible(), GetParam().assets);
    EXPECT_EQ(page->notesColumn()->isVisible(), GetParam().notes);
    EXPECT_EQ(page->navigation()->folderIcon()->isVisible(), GetParam().folderIcon);
    EXPECT_EQ(page->navigation()->commentIcon()->isVisible(), GetParam().commentIcon);
    if (GetParam().notes) {
        EXPECT_GT(page->mainSection()->width(), page->notesColumn()->width());
    }
    // Exactly at the threshold the column has the drawer panel's width.
    if (GetParam().width == 1500) {
        EXPECT_EQ(page->notesColumn()->width(), gridlook::notesDrawerWidth);
    }
}

// Pairs of neighbouring widths pin the switches: notes enter the row at 1500, when the comment
// icon goes; the folder icon goes by 1800, and the assets column appears at 1801.
INSTANTIATE_TEST_SUITE_P(Widths, DashboardBreakpoints,
                         ::testing::Values(BreakpointCase{1400, false, false, true, true},
                                           BreakpointCase{1499, false, false, true, true},
                                           BreakpointCase{1500, false, true, true, false},
                                           BreakpointCase{1600, false, true, true, false},
                                           BreakpointCase{1800, false, true, false, false},
                                           BreakpointCase{1801, true, true, false, false},
                                           BreakpointCase{1920, true, true, false, false}));

TEST_F(DashboardFrame, TitleNamesDepartmentAndProject)
{
    auto *page = openLoaded();
    // The page name keeps its case, and only the text in the title bar is in capitals.
    EXPECT_EQ(page->pageName(), QStringLiteral("Lab - Lens"));
    EXPECT_EQ(page->titleBar()->pageNameText()->text(), QStringLiteral("LAB - LENS"));
    // The route carries nothing but the project id, yet the owner and the department must be known
    // as well once the page has loaded.
    EXPECT_EQ(projects->projectId()(), projectId);
    EXPECT_EQ(projects->ownerUid()(), uid);
    EXPECT_EQ(projects->departmentId()(), departmentId);
}

TEST_F(DashboardFrame, FirstOpeningWaitsForTheProjectDocument)
{
    // A QPointer becomes null if the page is deleted during the wait, so the condition below can
    // test it without touching a dead object.
    QPointer<ProjectDashboard> page =
        open<ProjectDashboard>(routes::dashboard, {{QStringLiteral("projectId"), projectId}});
    // Nothing of the project is drawn before its document is read.
    EXPECT_TRUE(page->isLoading());
    EXPECT_TRUE(waitUntil([&] { return page && !page->isLoading(); }));
    EXPECT_EQ(projects->currentProject()().title.value_or(QString()), QStringLiteral("Lens"));
}

TEST_F(DashboardFrame, DrawersHoldWhatDoesNotFit)
{
    auto *page = openLoaded();
    // At 1400 neither side column fits, so both icons are there to be clicked.
    window->resize(1400, 1080);
    settle();
    QTest::mouseClick(page->navigation()->folderIcon(), Qt::LeftButton);
    ASSERT_TRUE(OverlayHost::instance().isDrawerOpen(Qt::LeftEdge));
    // The cast gives null if the drawer holds some other widget, and the next line stops the test
    // then.
    auto *assets = qobject_cast<AssetsSection *>(OverlayHost::instance().drawerContent());
    ASSERT_NE(assets, nullptr);
    EXPECT_EQ(assets->accessibleName(), QStringLiteral("ASSETS"));
    // The empty text is waited for, because it need not be there as soon as the drawer opens.
    ASSERT_TRUE(waitUntil([assets] { return assets->showsEmptyText(); }));
    OverlayHost::instance().closeDrawer();

    QTest::mouseClick(page->navigation()->commentIcon(), Qt::LeftButton);
    EXPECT_TRUE(profile->endDrawerShowsNotes()());
    ASSERT_TRUE(OverlayHost::instance().isDrawerOpen(Qt::RightEdge));
    auto *notes = qobject_cast<NotesSection *>(OverlayHost::instance().drawerContent());
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->accessibleName(), QStringLiteral("NOTES"));
    EXPECT_EQ(notes->width(), gridlook::notesDrawerWidth);
}

// A project that cannot be read (a server that cannot be reached, a copy that is
// gone) leaves no spinner without a way out.
TEST_F(DashboardFrame, AProjectThatCannotBeReadGoesBackWithTheUsualMessage)
{
    // The spy is set up before the page opens, so an early message is not missed.
    QSignalSpy shown(&test::snackBars(), &SnackBarPresenter::shown);
    open<ProjectDashboard>(routes::dashboard, {{QStringLiteral("projectId"), QStringLiteral("missingProject")}});
    // Must stop the test on a timeout, since last() below needs at least one recorded signal.
    ASSERT_TRUE(waitUntil([&] { return !shown.isEmpty(); }));
    EXPECT_FALSE(shown.last().at(0).toBool());
    EXPECT_EQ(shown.last().at(2).toString(), kSomethingWentWrong);
    // Leaving the page is waited for separately, as the message may be shown before the route
    // changes.
    EXPECT_TRUE(waitUntil([] { return Navigator::instance().currentRoute() != routes::dashboard; }));
}

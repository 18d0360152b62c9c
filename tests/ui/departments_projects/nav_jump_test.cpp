/*
 * Checks the navigation icons on the departments screen that jump to the last opened project and
 * to its timeline. The fixture seeds one department holding one project, and a test that needs a
 * target records that project through updateLastOpenedProject. The icons take their state from the
 * user that profile loads, so they are judged after openHome has waited for both the user and the
 * departments.
 */
#include "constants/colors.h"
#include "dashboard/left_side_icons.h"
#include "support/departments_fixture.h"

#include <QLabel>
#include <QTest>

using namespace velmo;
using velmo::test::runTask;
using velmo::test::waitUntil;

namespace {

class NavigationJump : public test::ScreenFixture {
protected:
    void SetUp() override
    {
        // The base goes first, because the seeding below needs the store and the user it prepares.
        ScreenFixture::SetUp();
        departmentId = seedDepartment(QStringLiteral("Lab"), 0);
        projectId = seedProject(departmentId, QStringLiteral("Lens"), QStringLiteral("Optics"), 1);
    }
    DepartmentsGrid *openHome()
    {
        auto *page = open<DepartmentsGrid>(routes::departments);
        // The last opened project is part of the user, so waiting for the departments alone could
        // return while the icons still show the state without a user.
        EXPECT_TRUE(waitUntil([&] { return !profile->departmentsLoading()() && profile->currentUser()().uid == uid; }));
        settle();
        return page;
    }
    QString departmentId;
    QString projectId;
};

} // namespace

TEST_F(NavigationJump, NewUserSeesBothJumpsDimmedAndInert)
{
    auto *page = openHome();
    for (HomeScreenSvg *icon : {page->navigation()->lastProjectIcon(), page->navigation()->timelineIcon()}) {
        EXPECT_EQ(icon->color(), colors::white50);
        EXPECT_FALSE(icon->isEnabled());
        // Clicked although disabled: the page must stay the current one, which is checked after
        // the loop.
        QTest::mouseClick(icon, Qt::LeftButton);
    }
    settle();
    EXPECT_EQ(Navigator::instance().currentPage(), page);
    EXPECT_EQ(page->navigation()->homeIcon()->color(), colors::white);
}

TEST_F(NavigationJump, AfterOpeningAProjectTheJumpLeadsThereAlsoAfterARestart)
{
    runTask(profile->updateLastOpenedProject(projectId, departmentId));
    // A restart: fresh controllers that know only what the store holds.
    window.reset();
    // The window went first, so its pages are gone before the controllers they observe are
    // dropped.
    ServiceLocator::instance().removeAll();
    // The fixture's own pointers are replaced too; otherwise the checks below would read the
    // former controllers, which knew the project already.
    profile = ServiceLocator::instance().findOrCreate<ProfileController>();
    departments = ServiceLocator::instance().findOrCreate<DepartmentController>();
    projects = ServiceLocator::instance().findOrCreate<ProjectController>();
    window = std::make_unique<MainWindow>();
    window->resize(1920, 1080);
    window->show();

    auto *page = openHome();
    HomeScreenSvg *jump = page->navigation()->lastProjectIcon();
    EXPECT_EQ(jump->color(), colors::white);
    ASSERT_TRUE(jump->isEnabled());
    EXPECT_TRUE(page->navigation()->timelineIcon()->isEnabled());
    QTest::mouseClick(jump, Qt::LeftButton);
    auto *dashboard = qobject_cast<ProjectDashboard *>(Navigator::instance().currentPage());
    ASSERT_NE(dashboard, nullptr);
    EXPECT_EQ(dashboard->projectId(), projectId);
    EXPECT_EQ(departments->currentDepartment()().departmentId, departmentId);
    // The page name joins the department's title and the project's, so both have to be read before
    // "Lab - Lens" can appear.
    ASSERT_TRUE(waitUntil([&] { return !dashboard->isLoading(); }));
    EXPECT_EQ(dashboard->pageName(), QStringLiteral("Lab - Lens"));
}

TEST_F(NavigationJump, TimelineJumpOpensTheTimelineWhenThereIsOne)
{
    runTask(profile->updateLastOpenedProject(projectId, departmentId));
    auto *page = openHome();
    // Registered before the click, with a label in place of the real timeline.
    Navigator::instance().registerRoute(routes::timeline, [](const QVariantMap &) -> QWidget * {
        return new QLabel(QStringLiteral("timeline"));
    });
    QTest::mouseClick(page->navigation()->timelineIcon(), Qt::LeftButton);
    // The project is loaded for the timeline, which opens on top.
    EXPECT_EQ(projects->projectId()(), projectId);
    // Both ids are set as soon as the click returns, while the document itself arrives later and
    // is waited for at the end.
    EXPECT_EQ(projects->departmentId()(), departmentId);
    EXPECT_EQ(Navigator::instance().currentRoute(), routes::timeline);
    ASSERT_TRUE(waitUntil([&] { return projects->projectRead; }));
}

TEST_F(NavigationJump, FirstScreenAfterSignInRegistersTheControllersItObserves)
{
    ServiceLocator::instance().removeAll(); // as after sign-in: no controllers yet
    auto *page = open<DepartmentsGrid>(routes::departments);
    // Uses find and not findOrCreate, so the result is null unless the screen itself has
    // registered the controller.
    profile = ServiceLocator::instance().find<ProfileController>();
    ASSERT_NE(profile, nullptr);
    ASSERT_TRUE(waitUntil([&] { return profile->currentUser()().uid == uid && !profile->departmentsLoading()(); }));
    settle();
    // The user has loaded but has opened no project yet, so both jumps stay off.
    EXPECT_EQ(page->navigation()->lastProjectIcon()->color(), colors::white50);
    EXPECT_FALSE(page->navigation()->timelineIcon()->isEnabled());
}

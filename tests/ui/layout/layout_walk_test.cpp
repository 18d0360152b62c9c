// Every screen and dialog at a 1200 and a 1920 px window: no sideways scroll
// bar, and no text cut short that would read whole in two lines.

#include "assets/add_asset_dialog.h"
#include "assets/add_file_asset_dialog.h"
#include "assets/add_link_asset_dialog.h"
#include "assets/edit_asset_dialog.h"
#include "assets/edit_category_name_dialog.h"
#include "auth/auth_screen.h"
#include "dashboard/custom_appbar.h"
#include "dashboard/left_side_icons.h"
#include "departments/create_department_popup.h"
#include "members/project_members_list.h"
#include "members/filled_action_button.h"
#include "members/select_project_members_popup.h"
#include "members/shared_projects_grid.h"
#include "members/users_selection_text_field.h"
#include "profile/edit_name_popup.h"
#include "projects/create_project_popup.h"
#include "tasks/edit_task_popup.h"
#include "timeline/timeline.h"
#include "layout_fixture.h"

#include <functional>

namespace velmo::test {
namespace {

using namespace Qt::StringLiterals;

// Opens one screen, drawer or dialog per table row in a window of each tested width, lets the
// layout settle, and fails with the list of faults found in what is then in view. Each row is data
// with a callable that takes the fixture, so one test body serves the whole table. The fixture's
// helpers first bring the app to the page a row needs, because the dialogs work on departments,
// projects and assets that earlier steps have loaded. The width is set before the row runs, so the
// screen is built at that width.
class LayoutWalk;

struct WalkRow {
    // Becomes part of the generated test's name, so it must be unique in the table and hold only
    // letters and digits.
    const char *name;
    // Takes the fixture by reference, which is why the class is declared ahead: its own base names
    // this row type.
    std::function<void(LayoutWalk &)> open;
};

class LayoutWalk : public LayoutFixture, public ::testing::WithParamInterface<std::tuple<WalkRow, int>> {
public:
    DepartmentsGrid *departmentsPage() { return openDepartments(); }
    ProjectsGrid *projectsPage()
    {
        auto *page = open<ProjectsGrid>(routes::projects, {{u"departmentId"_s, department}});
        // An EXPECT, because ASSERT macros only compile in functions that return void; after a
        // timeout the page is still returned.
        EXPECT_TRUE(waitUntil([&] { return page->body() == GridScreenFrame::Body::Grid; }));
        return page;
    }
    ProjectDashboard *dashboard() { return openDashboard(); }
    ProjectMembersList *membersPage()
    {
        openDashboard();
        // The read has finished before the members page is opened on the dashboard's project.
        runTask(projects->getProjectMembers());
        return open<ProjectMembersList>(routes::members);
    }
    SelectProjectMembersPopup *membersPopup()
    {
        membersPage()->manageButton()->click();
        // Null when the top dialog is of another type, so the rows that use the result assert on
        // it first.
        return qobject_cast<SelectProjectMembersPopup *>(OverlayHost::instance().topDialog());
    }
    // The drawer a navigation icon opens when the dashboard has no room for the section.
    void drawerOrColumn(bool assetsSide)
    {
        ProjectDashboard *page = openDashboard();
        // Whether the icon shows depends on the settled layout, so its visibility is not read
        // before this.
        settleLayout();
        // The cast gives both arms of the conditional one common pointer type.
        QAbstractButton *icon = assetsSide ? static_cast<QAbstractButton *>(page->navigation()->folderIcon())
                                           : page->navigation()->commentIcon();
        // Either the icon is there and opens the drawer, or the section must already stand as a
        // column; one row thus covers both layouts.
        if (icon->isVisible())
            icon->click();
        else
            EXPECT_TRUE((assetsSide ? page->assetsColumn() : page->notesColumn())->isVisible());
    }
    AuthScreen *authScreen()
    {
        auto *screen = open<AuthScreen>(routes::auth);
        return screen;
    }
};

const WalkRow walkRows[] = {
    {"Departments", [](LayoutWalk &t) { t.departmentsPage(); }},
    {"CreateDepartment", [](LayoutWalk &t) { createDepartmentPopUp(t.departmentsPage(), u"me"_s); }},
    {"ProfileDrawer", [](LayoutWalk &t) { t.departmentsPage()->titleBar()->profileButton()->click(); }},
    {"EditName", [](LayoutWalk &t) { editNamePopUp(t.departmentsPage(), {}); }},
    {"Projects", [](LayoutWalk &t) { t.projectsPage(); }},
    {"CreateProject",
     [](LayoutWalk &t) {
         ProjectsGrid *page = t.projectsPage();
         createProjectPopUp(page, u"me"_s, page->departmentId());
     }},
    {"SharedProjects",
     [](LayoutWalk &t) {
         t.departmentsPage();
         auto *page = t.open<SharedProjectsGrid>(SharedProjectsGrid::kRoute);
         // A failed ASSERT here leaves only the lambda; the test body has to ask for the failure
         // itself.
         ASSERT_NE(page, nullptr);
         EXPECT_TRUE(waitUntil([&] { return page->body() == GridScreenFrame::Body::Grid; }));
     }},
    {"Dashboard", [](LayoutWalk &t) { t.dashboard(); }},
    {"NotesSectionOrDrawer", [](LayoutWalk &t) { t.drawerOrColumn(false); }},
    {"AssetsSectionOrDrawer", [](LayoutWalk &t) { t.drawerOrColumn(true); }},
    {"AddAsset", [](LayoutWalk &t) {
         t.dashboard();
         (new AddAssetDialog(t.assets()))->open();
     }},
    {"AddFileAsset", [](LayoutWalk &t) {
         t.dashboard();
         (new AddFileAssetDialog(t.assets()))->open();
     }},
    {"AddLinkAsset", [](LayoutWalk &t) {
         t.dashboard();
         (new AddLinkAssetDialog(t.assets()))->open();
     }},
    {"EditAsset", [](LayoutWalk &t) {
         // Needs at least one asset in the controller, as at(0) is out of range on an empty list.
         t.dashboard();
         (new EditAssetDialog(t.assets(), t.assets()->assets().at(0)))->open();
     }},
    {"EditCategoryName", [](LayoutWalk &t) {
         t.dashboard();
         (new EditCategoryNameDialog(t.assets(), u"Supplier Datasheets"_s))->open();
     }},
    {"Timeline",
     [](LayoutWalk &t) {
         t.dashboard();
         ASSERT_NE(t.open<Timeline>(routes::timeline), nullptr);
     }},
    {"MembersPage", [](LayoutWalk &t) { ASSERT_NE(t.membersPage(), nullptr); }},
    {"MembersPopup", [](LayoutWalk &t) { ASSERT_NE(t.membersPopup(), nullptr); }},
    {"UserPicker",
     [](LayoutWalk &t) {
         SelectProjectMembersPopup *popup = t.membersPopup();
         ASSERT_NE(popup, nullptr);
         // Leaves the picker open above the members dialog, so two dialogs are stacked when the
         // layout is checked.
         popup->pilotField()->click();
     }},
    {"SignIn", [](LayoutWalk &t) { t.authScreen()->setBox(true, false); }},
    {"SignUp", [](LayoutWalk &t) { t.authScreen()->setBox(false, true); }},
    {"ResetPassword", [](LayoutWalk &t) { t.authScreen()->setBox(false, false); }},
    {"AddTask",
     [](LayoutWalk &t) {
         t.dashboard();
         addNewTaskPopUp(TaskStatus::Todo);
     }},
    {"EditTask",
     [](LayoutWalk &t) {
         t.dashboard();
         editTaskPopUp(t.projects, t.projects->todoTasks().at(0));
     }},
};

TEST_P(LayoutWalk, NothingClippedAndNoSidewaysScrollBar)
{
    const auto &[row, width] = GetParam();
    sizeWindow(width);
    row.open(*this);
    // Stops when a row's ASSERT failed, for example on a missing popup, so that the wrong screen
    // is not measured.
    if (HasFatalFailure())
        return;
    settleLayout();
    const QStringList faults = layoutFaults(inView());
    // Joined by line breaks, so one run reports all the faults of a screen together.
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

// Combine pairs each of the 24 rows with both widths, which makes 48 tests.
INSTANTIATE_TEST_SUITE_P(EveryScreen, LayoutWalk, ::testing::Combine(::testing::ValuesIn(walkRows), ::testing::Values(1200, 1920)),
                         [](const ::testing::TestParamInfo<LayoutWalk::ParamType> &info) {
                             // Gives names such as DepartmentsAt1200 in place of a bare index.
                             return std::string(std::get<0>(info.param).name) + "At"
                                 + std::to_string(std::get<1>(info.param));
                         });

} // namespace
} // namespace velmo::test

// The members page, the members dialog with its user picker, and "Shared with
// me" on the departments screen, in a real window on the real store.

#include "departments/department_box.h"
#include "kit/auto_size_text.h"
#include "members/project_members_list.h"
#include "members/select_from_users_popup.h"
#include "members/select_project_members_popup.h"
#include "members/shared_projects_grid.h"
#include "members/user_list_model.h"
#include "members/user_list_view.h"
#include "members/users_selection_text_field.h"
#include "members/filled_action_button.h"
#include "controllers/project_members_controller.h"
#include "dashboard/custom_appbar.h"
#include "kit/icon_button.h"
#include "controllers/shared_projects_controller.h"
#include "kit/tile_grid_view.h"
#include "shell/overlay_host.h"
#include "support/departments_fixture.h"

#include <QSignalSpy>

namespace velmo::test {
namespace {

using namespace Qt::StringLiterals;

class MembersScreens : public ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        ProjectMembersList::registerRoute(Navigator::instance());
        SharedProjectsGrid::registerRoute(Navigator::instance());
        runTask(store()->replace(paths::user(u"bea"_s), {{u"name"_s, u"Bea"_s}, {u"uid"_s, u"bea"_s}}));
        members = ServiceLocator::instance().findOrCreate<ProjectMembersController>();
    }

    // Mia's department Lab with her project Lens, open as the dashboard opens it.
    void openLens()
    {
        dep = seedDepartment(u"Lab"_s, 1);
        proj = seedProject(dep, u"Lens"_s, u"Optics"_s, 2);
        runTask(store()->replace(paths::members(uid, dep, proj).document(uid),
                                 {{u"uid"_s, uid}, {u"username"_s, u"Mia"_s}}));
        runTask(departments->getDepartmentInfo(uid, dep));
        projects->pointAt(dep, proj, uid);
        runTask(projects->getProjectData());
        runTask(projects->getProjectMembers());
        runTask(projects->getUsers());
    }
    SelectProjectMembersPopup *openDialog(ProjectMembersList *page)
    {
        page->manageButton()->click();
        auto *dialog = qobject_cast<SelectProjectMembersPopup *>(OverlayHost::instance().topDialog());
        EXPECT_NE(dialog, nullptr);
        return dialog;
    }
    // The size the label with this text is drawn at.
    static qreal labelSize(QWidget *root, const QString &text)
    {
        for (const AutoSizeText *label : root->findChildren<AutoSizeText *>()) {
            if (label->text() == text)
                return label->fittedFontSize();
        }
        ADD_FAILURE() << "no label " << text.toStdString();
        return 0;
    }
    static QStringList rowUids(SelectProjectMembersPopup *dialog)
    {
        QStringList out;
        for (const User &u : dialog->userRows()->userModel()->users())
            out.append(u.uid.value_or(QString()));
        return out;
    }

    std::shared_ptr<ProjectMembersController> members;
    QString dep;
    QString proj;
};

TEST_F(MembersScreens, ThePageShowsTheHintThenTheMembersAndTheDialogWritesOnlyOnDone)
{
    openLens();
    auto *page = open<ProjectMembersList>(routes::members);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->pageName(), u"Lab - Lens"_s);
    ASSERT_NE(page->titleBar()->backButton(), nullptr); // the members page goes back
    EXPECT_TRUE(page->showsOnlyMemberHint());
    EXPECT_FALSE(page->showsWaiting());

    // Pilot chosen in the picker, then closed: nothing is written or shown.
    SelectProjectMembersPopup *dialog = openDialog(page);
    EXPECT_EQ(dialog->accessibleName(), u"Select members for this project"_s);
    EXPECT_EQ(rowUids(dialog), QStringList{u"bea"_s}); // no row for the signed-in user
    // Both rows' labels at one size, the size at which "Co-Pilot:" fits.
    EXPECT_EQ(labelSize(dialog, u"Lead:"_s), labelSize(dialog, u"Co-Pilot:"_s));
    dialog->pilotField()->click();
    auto *picker = qobject_cast<SelectFromUsersPopup *>(OverlayHost::instance().topDialog());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->accessibleName(), u"Select Pilot for this Project"_s);
    const QModelIndex beaRow = picker->list()->indexOfUid(u"bea"_s);
    ASSERT_TRUE(beaRow.isValid());
    picker->choose(beaRow.row());
    EXPECT_EQ(OverlayHost::instance().topDialog(), dialog);
    EXPECT_EQ(dialog->pilotField()->shownText(), u"@Bea"_s);
    EXPECT_TRUE(rowUids(dialog).isEmpty()); // the pilot has no tick row
    EXPECT_EQ(projects->currentProject()().lead.value_or(QString()), QString());
    ASSERT_TRUE(OverlayHost::instance().closeTopDialog());
    EXPECT_TRUE(runTask(store()->listUserProjects(u"bea"_s)).isEmpty());
    EXPECT_EQ(projects->currentProject()().lead.value_or(QString()), QString());
    EXPECT_TRUE(page->showsOnlyMemberHint());

    // Ticked and "Done": the page waits, then lists both members.
    dialog = openDialog(page);
    EXPECT_EQ(dialog->pilotField()->shownText(), QString()); // the closed dialog's choice is gone
    UserListModel *rows = dialog->userRows()->userModel();
    // The dialog reads the users again when it opens (accounts made meanwhile are offered).
    ASSERT_TRUE(waitUntil([&] { return dialog->userRows()->indexOfUid(u"bea"_s).isValid(); }));
    ASSERT_TRUE(rows->setData(dialog->userRows()->indexOfUid(u"bea"_s), Qt::Checked, Qt::CheckStateRole));
    QSignalSpy updated(members.get(), &ProjectMembersController::membersUpdated);
    QSignalSpy reread(projects.get(), &ProjectController::projectOpened);
    // What the page shows while the update runs (it may end before click() returns).
    bool waitedWithText = false;
    members->membersUpdating().observe(page, [&] {
        if (members->membersUpdating()())
            waitedWithText = page->showsWaiting();
    });
    dialog->doneButton()->click();
    ASSERT_TRUE(updated.count() > 0 || updated.wait(20000));
    ASSERT_TRUE(reread.count() > 0 || reread.wait());
    runTask(projects->getProjectMembers());
    QCoreApplication::processEvents();
    EXPECT_TRUE(waitedWithText);
    EXPECT_FALSE(page->showsWaiting());
    EXPECT_FALSE(page->showsOnlyMemberHint());
    EXPECT_EQ(page->memberNames(), (QStringList{u"Bea"_s, u"Mia"_s}));
    EXPECT_EQ(labelSize(page, u"Pilot:"_s), labelSize(page, u"Co-Pilot:"_s));
    EXPECT_EQ(runTask(store()->listUserProjects(u"bea"_s)).size(), 1);
}

QStringList tileTitles(TileGridView *grid)
{
    QStringList titles;
    for (QWidget *tile : grid->visibleTiles()) {
        if (auto *box = qobject_cast<DepartmentBox *>(tile); box && box->isVisible())
            titles.append(box->title());
    }
    return titles;
}

TEST_F(MembersScreens, SharedWithMeAppearsOnlyForCopiesUnderAnotherUsersDepartment)
{
    seedDepartment(u"Lab"_s, 1);
    auto *home = open<DepartmentsGrid>(routes::departments);
    auto shared = ServiceLocator::instance().findOrCreate<SharedProjectsController>();
    ASSERT_TRUE(waitUntil([&] { return profile->departments().size() == 1 && !profile->departmentsLoading()(); }));
    runTask(shared->getSharedProjects(uid));
    home->flushRedraw();
    EXPECT_EQ(tileTitles(home->grid()), QStringList{u"Lab"_s}); // Mia's own projects are never shared with her

    // A copy Bea's member management put into Mia's tree, under Bea's department.
    Project lens;
    lens.projectId = u"lens"_s;
    lens.title = u"Lens"_s;
    lens.category = u"Optics"_s;
    lens.lastOpened = at(5);
    runTask(store()->replace(paths::project(uid, u"beasDep"_s, u"lens"_s), lens.toJson()));
    runTask(shared->getSharedProjects(uid));
    home->flushRedraw();
    EXPECT_EQ(tileTitles(home->grid()), (QStringList{u"Lab"_s, u"Shared with me"_s}));

    // The tile opens the shared projects; a project opens under its own department.
    for (QWidget *tile : home->grid()->visibleTiles()) {
        if (auto *box = qobject_cast<DepartmentBox *>(tile); box && box->title() == u"Shared with me"_s)
            box->click();
    }
    auto *grid = qobject_cast<SharedProjectsGrid *>(Navigator::instance().currentPage());
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !shared->sharedLoading()(); }));
    grid->flushRedraw();
    ASSERT_EQ(grid->shownSections().size(), 1);
    EXPECT_EQ(grid->shownSections().at(0).category, u"Optics"_s);
    grid->openProject(grid->shownSections().at(0).projects.at(0));
    ASSERT_TRUE(waitUntil([] { return Navigator::instance().currentRoute() == routes::dashboard; }));
    EXPECT_EQ(projects->departmentId()(), u"beasDep"_s);
    const Document me = runTask(store()->read(paths::user(uid)));
    EXPECT_EQ(me.value(u"lastOpenedProjectId"_s), u"lens"_s);
    EXPECT_EQ(me.value(u"lastOpenedDocumentId"_s), u"beasDep"_s);
    ASSERT_TRUE(waitUntil([&] { return departments->currentDepartment()().title == u"Shared with me"_s; }));
}

} // namespace
} // namespace velmo::test

/*
 * Drives the projects page of one department, its create dialog and its tiles, and checks both
 * what is shown and what is stored. The fixture seeds a department before each page test; a test
 * then seeds the projects it needs, opens the page through openLoaded and acts on the widgets with
 * simulated clicks and keys. Projects are seeded before the page is opened, so the first load
 * already finds them. The cases at the end check the last-opened text by itself, without a page.
 */
#include "board/plus_icon_widget.h"
#include "dashboard/custom_appbar.h"
#include "kit/auto_size_text.h"
#include "kit/grid_search_row.h"
#include "kit/pop_up_text_field.h"
#include "kit/popup_button.h"
#include "projects/project_box.h"
#include "projects/project_category_drop_down.h"
#include "services/snack_bars.h"
#include "shell/form_popup_frame.h"
#include "shell/overlay_host.h"
#include "shell/snack_bar_presenter.h"
#include "support/departments_fixture.h"
#include "support/desktop_services.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace velmo;
using velmo::test::runTask;
using velmo::test::waitUntil;

namespace {

class ProjectsScreen : public test::ScreenFixture {
protected:
    void SetUp() override
    {
        // GoogleTest calls just the most derived SetUp, so the base's has to be called here by
        // hand, and before the seeding that builds on it.
        ScreenFixture::SetUp();
        departmentId = seedDepartment(QStringLiteral("Lab"), 0, 0xebb8);
    }
    // Returns the page once loading has ended and the current department is the seeded one. The
    // loading flag may also be false before a load begins, so the department id is checked with
    // it. A timeout is recorded with EXPECT, since ASSERT cannot be used in a function that
    // returns a value; the test then goes on with the page as it stands.
    ProjectsGrid *openLoaded()
    {
        auto *page = open<ProjectsGrid>(routes::projects, {{QStringLiteral("departmentId"), departmentId}});
        EXPECT_TRUE(waitUntil([&] {
            return !profile->projectsLoading()() && departments->currentDepartment()().departmentId == departmentId;
        }));
        settle();
        return page;
    }
    // Keeps the page's own order, so one comparison with a list checks sorting and filtering
    // together.
    static QStringList headings(ProjectsGrid *page)
    {
        QStringList out;
        for (const ProjectSection &s : page->shownSections())
            out.append(s.category);
        return out;
    }
    // Asks the overlay host anew on each call, and gives null when the top dialog is of another
    // type.
    FormPopupFrame *popup() const { return qobject_cast<FormPopupFrame *>(OverlayHost::instance().topDialog()); }
    QString departmentId;
};

} // namespace

TEST_F(ProjectsScreen, EmptyDepartmentOffersTheFixedCategories)
{
    auto *page = openLoaded();
    EXPECT_EQ(page->body(), GridScreenFrame::Body::Empty);
    EXPECT_FALSE(page->searchRow()->isVisible());
    EXPECT_EQ(page->emptyText()->text(), QStringLiteral("Click below to make your first project in this department"));
    QTest::mouseClick(page->plusIcon(), Qt::LeftButton);
    // Opening the dialog is enough to select a category; nothing has been picked in the list yet.
    EXPECT_EQ(profile->selectedProjectCategory()(), QStringLiteral("3D design"));
    auto *dropDown = popup()->findChild<ProjectCategoryDropDown *>();
    ASSERT_NE(dropDown, nullptr);
    QStringList items;
    for (int i = 0; i < dropDown->comboBox()->count(); ++i)
        items.append(dropDown->comboBox()->itemText(i));
    // With no projects stored, the list holds just the entry for a new category and the two fixed
    // ones.
    EXPECT_EQ(items, test::strings({"Create new category", "3D design", "Optical Design"}));
    EXPECT_EQ(dropDown->comboBox()->placeholderText(), QStringLiteral("3D design"));
}

TEST_F(ProjectsScreen, HeadingPageNameAndSectionsInOrder)
{
    // Zeta is seeded first, and a plain character comparison would also put it first ('Z' is 90,
    // 'a' is 97), so alpha leading rules out both orders. Within alpha, A2 was opened at 3 and A1
    // at 2, so A2 comes first.
    seedProject(departmentId, QStringLiteral("Z1"), QStringLiteral("Zeta"), 1);
    seedProject(departmentId, QStringLiteral("A1"), QStringLiteral("alpha"), 2);
    seedProject(departmentId, QStringLiteral("A2"), QStringLiteral("alpha"), 3);
    auto *page = openLoaded();
    EXPECT_EQ(page->titleBar()->pageNameText()->text(), QStringLiteral("LAB"));
    EXPECT_EQ(headings(page), test::strings({"alpha", "Zeta"}));
    auto *first = qobject_cast<ProjectBox *>(page->grid()->visibleTile(0, 0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->title(), QStringLiteral("A2"));
    EXPECT_EQ(first->toolTip(), lastOpenedText(at(3)));

    // Neither the name alpha nor its titles contain a z, so that whole section goes. Finding Z1 or
    // Zeta with a small z needs a search that ignores case.
    QTest::keyClicks(page->searchRow()->field(), QStringLiteral("z"));
    settle();
    EXPECT_EQ(headings(page), test::strings({"Zeta"}));
    page->searchRow()->field()->clear();
    settle();
    EXPECT_EQ(headings(page), test::strings({"alpha", "Zeta"}));
}

TEST_F(ProjectsScreen, NewCategoryTitleIsRequiredThenTheProjectIsCreated)
{
    auto *page = openLoaded();
    QTest::mouseClick(page->plusIcon(), Qt::LeftButton);
    FormPopupFrame *dialog = popup();
    ASSERT_NE(dialog, nullptr);
    // Measured before the new category is chosen, so the growth checked below comes from the extra
    // field.
    const int normalHeight = dialog->sizeHint().height();
    dialog->findChild<ProjectCategoryDropDown *>()->choose(QStringLiteral("Create new category"));
    auto *newTitle = dialog->findChild<PopUpTextField *>(QStringLiteral("newCategoryTitle"));
    ASSERT_NE(newTitle, nullptr);
    EXPECT_GT(dialog->sizeHint().height(), normalHeight);
    // Name and description are filled in so that the empty category title is the one thing left to
    // hold back the project.
    dialog->findChild<PopUpTextField *>(QStringLiteral("projectName"))->setText(QStringLiteral("Lens"));
    dialog->findChild<PopUpTextField *>(QStringLiteral("projectDescription"))->setText(QStringLiteral("Glass"));
    auto *create = dialog->findChild<PopupButton *>();
    QTest::mouseClick(create, Qt::LeftButton);
    settle();
    EXPECT_EQ(newTitle->errorText(), QStringLiteral("This field is required"));
    EXPECT_TRUE(profile->departmentProjects().isEmpty());

    newTitle->setText(QStringLiteral("Optics"));
    // Created after the failed attempt, so the spy holds just what the second click brings up.
    QSignalSpy shown(&test::snackBars(), &SnackBarPresenter::shown);
    QTest::mouseClick(create, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !shown.isEmpty(); }));
    EXPECT_EQ(shown.last().at(2).toString(), QStringLiteral("Project created successfully"));
    // The message and the closing of the dialog are waited for separately, so the test does not
    // depend on which comes first.
    ASSERT_TRUE(waitUntil([&] { return OverlayHost::instance().dialogCount() == 0; }));
    settle();
    EXPECT_EQ(headings(page), test::strings({"Optics"}));
    EXPECT_EQ(profile->departmentProjects().at(0).category, QStringLiteral("Optics"));
}

TEST_F(ProjectsScreen, ChoosingAnotherCategoryRemovesTheNewCategoryField)
{
    auto *page = openLoaded();
    QTest::mouseClick(page->plusIcon(), Qt::LeftButton);
    auto *dropDown = popup()->findChild<ProjectCategoryDropDown *>();
    dropDown->choose(QStringLiteral("Create new category"));
    EXPECT_NE(popup()->findChild<PopUpTextField *>(QStringLiteral("newCategoryTitle")), nullptr);
    dropDown->choose(QStringLiteral("Optical Design"));
    // findChild also finds hidden children, so null means the field has left the dialog and is not
    // merely invisible.
    EXPECT_EQ(popup()->findChild<PopUpTextField *>(QStringLiteral("newCategoryTitle")), nullptr);
    EXPECT_EQ(dropDown->comboBox()->placeholderText(), QStringLiteral("Optical Design"));
}

TEST_F(ProjectsScreen, TappingATileRecordsItAndOpensTheDashboard)
{
    const QString id = seedProject(departmentId, QStringLiteral("Lens"), QStringLiteral("Optics"), 1);
    auto *page = openLoaded();
    auto *tile = qobject_cast<ProjectBox *>(page->grid()->visibleTile(0, 0));
    ASSERT_NE(tile, nullptr);
    QTest::mouseClick(tile, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return Navigator::instance().currentRoute() == routes::dashboard; }));
    const Document me = runTask(store()->read(paths::user(uid)));
    EXPECT_EQ(me.value(QStringLiteral("lastOpenedProjectId")).toString(), id);
    // The department's id is what gets stored under lastOpenedDocumentId.
    EXPECT_EQ(me.value(QStringLiteral("lastOpenedDocumentId")).toString(), departmentId);
    // The tiles keep their order until the next load.
    EXPECT_EQ(profile->departmentProjects().at(0).lastOpened, at(1));
}

TEST_F(ProjectsScreen, DamagedProjectsDraw)
{
    // The title is a number, the time is a word, and category and id are absent. The project must
    // still get a tile, with empty title and tooltip, under an empty heading that sorts before
    // "Long".
    runTask(store()->add(paths::projects(uid, departmentId), {{QStringLiteral("title"), 7},
                                                              {QStringLiteral("lastOpened"), QStringLiteral("soon")}}));
    seedProject(departmentId, QString(10000, QLatin1Char('M')), QStringLiteral("Long"), 1);
    auto *page = openLoaded();
    ASSERT_EQ(page->body(), GridScreenFrame::Body::Grid);
    EXPECT_EQ(headings(page), test::strings({"", "Long"}));
    auto *damaged = qobject_cast<ProjectBox *>(page->grid()->visibleTile(0, 0));
    ASSERT_NE(damaged, nullptr);
    EXPECT_EQ(damaged->title(), QString());
    EXPECT_EQ(damaged->toolTip(), QString());
    EXPECT_TRUE(damaged->isEnabled()); // no stored id: opens by its document's own id
    // The first index picks the section and the second the tile in it; each section here has one
    // tile.
    auto *longOne = qobject_cast<ProjectBox *>(page->grid()->visibleTile(1, 0));
    ASSERT_NE(longOne, nullptr);
    EXPECT_LE(longOne->titleText()->lineCount(), 3);
    EXPECT_TRUE(longOne->titleText()->isCut());
    EXPECT_LE(longOne->width(), 200);
}

struct TooltipCase {
    QTime time;
    const char *text;
};

class LastOpenedTooltip : public ::testing::TestWithParam<TooltipCase> {};

TEST_P(LastOpenedTooltip, DateThenTwelveHourTime)
{
    // Built as local time and passed on as UTC, so the expected text holds in whatever time zone
    // the test runs, as long as lastOpenedText converts back.
    const QDateTime local(QDate(2024, 3, 4), GetParam().time);
    EXPECT_EQ(lastOpenedText(local.toUTC()), QString::fromUtf8(GetParam().text));
}

// The minutes keep their leading zero but the hour gets none (9:05), 21:30 becomes 9:30 PM, and
// hour 0 is written as 12 AM.
INSTANTIATE_TEST_SUITE_P(Times, LastOpenedTooltip,
                         ::testing::Values(TooltipCase{QTime(9, 5), "last opened: Mar 4, 2024 and at 9:05 AM"},
                                           TooltipCase{QTime(21, 30), "last opened: Mar 4, 2024 and at 9:30 PM"},
                                           TooltipCase{QTime(0, 0), "last opened: Mar 4, 2024 and at 12:00 AM"}));

TEST(LastOpenedTooltipMissing, NoTimeNoText)
{
    EXPECT_EQ(lastOpenedText(std::nullopt), QString());
}

/*
 * Runs the project side of the controllers against the fixture's store: loading a department's
 * projects, grouping and searching them by category, creating, opening and reading them. The
 * loaded list and the category choices live in profile, while projects searches that list, creates
 * projects and holds the opened one with its members. Searches and section checks therefore load
 * the department first. Methods that return a task are run to their end with runTask, but
 * updateProject returns at once and reads in the background, so its tests wait for the state it
 * leaves.
 */
#include "projects/project_sections.h"
#include "services/snack_bars.h"
#include "shell/navigator.h"
#include "support/departments_fixture.h"
#include "support/desktop_services.h"

#include <QLabel>
#include <QSignalSpy>
#include <QStackedWidget>

using namespace velmo;
using velmo::test::runTask;

namespace {

// Starts with one stored department, Lab, which is also the current one of the department
// controller; tests that need another current department replace it.
class ProjectsController : public test::DepartmentsFixture {
protected:
    void SetUp() override
    {
        DepartmentsFixture::SetUp();
        departmentId = seedDepartment(QStringLiteral("Lab"), 0);
        // Makes Lab the current department, as if the user had opened it.
        runTask(departments->getDepartmentInfo(uid, departmentId));
    }
    QString departmentId;
};

// The counterpart for projects; here a missing title becomes empty text.
QStringList titlesOf(const QList<Project> &list)
{
    QStringList out;
    for (const Project &p : list)
        out.append(p.title.value_or(QString()));
    return out;
}

// "Category: title title" per section, for compact expectations.
QStringList describe(const QList<ProjectSection> &sections)
{
    // Titles are joined with a blank, so two projects A2 and A1 under alpha give "alpha: A2 A1".
    // The tests that use this keep to titles of one word, as a blank inside a title would look
    // like two projects.
    QStringList out;
    for (const ProjectSection &s : sections)
        out.append(s.category + QStringLiteral(": ") + titlesOf(s.projects).join(QLatin1Char(' ')));
    return out;
}

} // namespace

// The categories of a department's projects and the list of choices that a load should make of
// them.
struct ChoicesCase {
    std::vector<const char *> categories; // in load order
    std::vector<const char *> choices;
};

class CategoryChoices : public ProjectsController, public ::testing::WithParamInterface<ChoicesCase> {};

TEST_P(CategoryChoices, FirstOccurrenceThenTheFixedChoices)
{
    int minute = 0;
    // The minute rises with each project, so the load meets the categories in the order of the
    // table.
    for (const QString &category : test::strings(GetParam().categories)) {
        ++minute;
        seedProject(departmentId, QStringLiteral("P%1").arg(minute), category, minute);
    }
    // The choices are rebuilt by the load, so no further call is needed before reading them.
    runTask(profile->getDepartmentProjects(departmentId));
    EXPECT_FALSE(profile->projectsLoading()());
    EXPECT_EQ(profile->categoryChoices()(), test::strings(GetParam().choices));
}

// An empty department offers just the three fixed choices. In the third case "Optical Design"
// comes twice and is also a fixed choice, yet appears once, at the place where it was first met.
// In the last case "3d design" differs from "3D design" in case, so both are kept.
INSTANTIATE_TEST_SUITE_P(
    Loads, CategoryChoices,
    ::testing::Values(
        ChoicesCase{{}, {"Create new category", "3D design", "Optical Design"}},
        ChoicesCase{{"Zeta", "alpha"}, {"Zeta", "alpha", "Create new category", "3D design", "Optical Design"}},
        ChoicesCase{{"Optical Design", "Zeta", "Optical Design"},
                    {"Optical Design", "Zeta", "Create new category", "3D design"}},
        ChoicesCase{{"3D design", "3d design"}, {"3D design", "3d design", "Create new category", "Optical Design"}}));

TEST_F(ProjectsController, SectionsSortCaseInsensitivelyNewestOpenedFirst)
{
    // The last argument orders the projects by when they were opened, from 1 for Z1 to 5 for A2.
    seedProject(departmentId, QStringLiteral("Z1"), QStringLiteral("Zeta"), 1);
    seedProject(departmentId, QStringLiteral("A1"), QStringLiteral("alpha"), 2);
    seedProject(departmentId, QStringLiteral("Z2"), QStringLiteral("Zeta"), 3);
    seedProject(departmentId, QStringLiteral("B1"), QStringLiteral("Beta"), 4);
    seedProject(departmentId, QStringLiteral("A2"), QStringLiteral("alpha"), 5);
    runTask(profile->getDepartmentProjects(departmentId));
    // Sorted by character code, Beta and Zeta would come before alpha. Within alpha, A2 with 5
    // comes before A1 with 2, so the sections turn the order of the load around.
    EXPECT_EQ(describe(projectSections(profile->departmentProjects()())),
              test::strings({"alpha: A2 A1", "Beta: B1", "Zeta: Z2 Z1"}));
    // The choices are not sorted along with the sections: they keep the order of the load, where
    // Zeta came first, and the fixed ones follow.
    EXPECT_EQ(profile->categoryChoices()(),
              test::strings({"Zeta", "alpha", "Beta", "Create new category", "3D design", "Optical Design"}));
}

// A typed text and the sections it should give, written the way describe prints them.
struct ProjectSearchCase {
    const char *text;
    std::vector<const char *> sections;
};

class ProjectSearch : public ProjectsController, public ::testing::WithParamInterface<ProjectSearchCase> {};

TEST_P(ProjectSearch, CategoriesInFirstMatchOrderProjectsInListOrder)
{
    // The two categories alternate, so the order of sections and the order inside a section can be
    // told apart.
    seedProject(departmentId, QStringLiteral("Engine"), QStringLiteral("Zeta"), 1);
    seedProject(departmentId, QStringLiteral("Lens"), QStringLiteral("alpha"), 2);
    seedProject(departmentId, QStringLiteral("reENGineer"), QStringLiteral("alpha"), 3);
    seedProject(departmentId, QStringLiteral("Gears"), QStringLiteral("Zeta"), 4);
    seedProject(departmentId, QStringLiteral("Tengu"), QStringLiteral("Zeta"), 5);
    runTask(profile->getDepartmentProjects(departmentId));
    // The text is set first, then the categories of the matches are collected; the sections are
    // built from what both calls leave in the controller.
    projects->searchProjects(QString::fromUtf8(GetParam().text));
    projects->getSearchedProjectsCategories();
    EXPECT_EQ(describe(searchedProjectSections(*projects)), test::strings(GetParam().sections));
}

// For "ENG" the matches in list order are Engine, reENGineer and Tengu. Engine comes first, so
// Zeta leads although alpha sorts before it, and Tengu joins Zeta's section. Unlike the sections
// without a search, older projects come first here.
INSTANTIATE_TEST_SUITE_P(Texts, ProjectSearch,
                         ::testing::Values(ProjectSearchCase{"ENG", {"Zeta: Engine Tengu", "alpha: reENGineer"}},
                                           ProjectSearchCase{"lens", {"alpha: Lens"}},
                                           ProjectSearchCase{"ear", {"Zeta: Gears"}},
                                           ProjectSearchCase{"nothing", {}}));

TEST_F(ProjectsController, NewProjectWritesItsIdAndTheCreatorAsMember)
{
    // Loaded while the department is still empty, so the one entry found later was put there by
    // newProject.
    runTask(profile->getDepartmentProjects(departmentId));
    int closed = 0;
    const QDateTime created = at(30);
    // The category contains quotes, to show that it is stored and read back unchanged.
    runTask(projects->newProject(departmentId, QStringLiteral("Optics \"quoted\""), created, QStringLiteral("About"),
                                 QStringLiteral("Lens"), uid, [&closed] { ++closed; }));
    EXPECT_EQ(closed, 1);
    ASSERT_EQ(profile->departmentProjects().size(), 1);
    const QString id = profile->departmentProjects().at(0).projectId.value_or(QString());
    // The id builds the paths of the reads below, so an empty one has to stop the test here.
    ASSERT_FALSE(id.isEmpty());

    const Document stored = runTask(store()->read(paths::project(uid, departmentId, id)));
    EXPECT_EQ(stored.value(QStringLiteral("projectId")).toString(), id);
    EXPECT_EQ(stored.value(QStringLiteral("title")).toString(), QStringLiteral("Lens"));
    EXPECT_EQ(stored.value(QStringLiteral("subtitle")).toString(), QStringLiteral("About"));
    EXPECT_EQ(stored.value(QStringLiteral("category")).toString(), QStringLiteral("Optics \"quoted\""));
    // A new project counts as last opened at the time of its creation, so it can be sorted before
    // anyone opens it.
    EXPECT_EQ(stored.value(QStringLiteral("lastOpened")).toDateTime(), created);
    // These keys must exist and hold empty text. An absent key would give an invalid QVariant
    // whose toString is empty too, so the type is checked besides the text.
    for (const char *key : {"lead", "leadID", "copilot", "copilotID"}) {
        const QVariant v = stored.value(QString::fromLatin1(key));
        EXPECT_EQ(v.typeId(), QMetaType::QString) << key;
        EXPECT_EQ(v.toString(), QString()) << key;
    }
    const DocumentList members = runTask(store()->list(paths::members(uid, departmentId, id)));
    ASSERT_EQ(members.size(), 1);
    // The member's document is named by the user's id, so the same user cannot be entered twice.
    EXPECT_EQ(members.at(0).id, uid);
    // Comparing whole maps also rules out extra keys. The parentheses are needed because the macro
    // would otherwise split its arguments at the commas inside the braces.
    EXPECT_EQ(members.at(0).data, (QVariantMap{{QStringLiteral("uid"), uid}, {QStringLiteral("username"), QStringLiteral("Mia")}}));
    EXPECT_EQ(test::snackBars().last().message, QStringLiteral("Project created successfully"));
    // categoryChoices waits for the next load.
    EXPECT_FALSE(profile->categoryChoices()().contains(QStringLiteral("Optics \"quoted\"")));
}

TEST_F(ProjectsController, NewProjectGoesToTheGivenDepartmentNotTheLastOneRead)
{
    // Makes another department the current one, so that the argument and the controller's state
    // disagree.
    Department stale;
    stale.departmentId = QStringLiteral("someOtherDepartment");
    departments->openDepartment(stale);
    runTask(projects->newProject(departmentId, QStringLiteral("C"), at(1), QStringLiteral("D"), QStringLiteral("N"),
                                 uid));
    const DocumentList here = runTask(store()->list(paths::projects(uid, departmentId)));
    ASSERT_EQ(here.size(), 1);
    EXPECT_EQ(here.at(0).data.value(QStringLiteral("title")).toString(), QStringLiteral("N"));
    // Without this check, a project written to both places would go unnoticed.
    EXPECT_TRUE(runTask(store()->list(paths::projects(uid, QStringLiteral("someOtherDepartment")))).isEmpty());
}

TEST_F(ProjectsController, NewProjectWithoutAnOpenDepartmentFailsBeforeWriting)
{
    // A department without an id takes the place of Lab, so there is none to fall back on when the
    // argument is empty too.
    departments->openDepartment(Department());
    int closed = 0;
    runTask(projects->newProject(QString(), QStringLiteral("C"), at(1), QStringLiteral("D"), QStringLiteral("N"), uid,
                                 [&closed] { ++closed; }));
    // The callback did not run, so the popup stays open with what was typed.
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(profile->departmentProjects().isEmpty());
    EXPECT_EQ(test::snackBars().last().message, QStringLiteral("Something went wrong, Please try again"));
}

// Adds what opening a project needs: a stack for the navigator to put pages on and a dashboard
// route. The route gives a label showing the projectId, so tests can read which project was opened
// without building the real dashboard.
class OpeningProjects : public ProjectsController {
protected:
    void SetUp() override
    {
        ProjectsController::SetUp();
        Navigator::instance().attach(&stack);
        Navigator::instance().registerRoute(routes::dashboard, [](const QVariantMap &args) {
            return new QLabel(args.value(QStringLiteral("projectId")).toString());
        });
    }
    void TearDown() override
    {
        // The navigator is shared by the tests of the process, while the stack belongs to this
        // fixture. It has to let go before the stack is destroyed, or it would keep a dangling
        // pointer.
        Navigator::instance().attach(nullptr);
        ProjectsController::TearDown();
    }
    QStackedWidget stack;
};

TEST_F(OpeningProjects, LastOpenedWritesThenTheDashboardOpens)
{
    const QString id = seedProject(departmentId, QStringLiteral("Lens"), QStringLiteral("Optics"), 1);
    runTask(profile->updateLastOpenedProject(id, departmentId));
    // The user held in memory is updated along with the stored one, so the new value is there
    // without another load.
    EXPECT_EQ(profile->currentUser()().lastOpenedProjectId, id);
    const Document me = runTask(store()->read(paths::user(uid)));
    EXPECT_EQ(me.value(QStringLiteral("lastOpenedProjectId")).toString(), id);
    // This key holds the department's id, although its name speaks of a document.
    EXPECT_EQ(me.value(QStringLiteral("lastOpenedDocumentId")).toString(), departmentId);
    // The name was there before the write, so the update changes its own keys and leaves the rest
    // of the document as it was.
    EXPECT_EQ(me.value(QStringLiteral("name")).toString(), QStringLiteral("Mia"));

    // Later than the seeded value of 1, so the read below can show that the write took place.
    const QDateTime opened = at(99);
    runTask(projects->updateProjectLastOpenedParameter(departmentId, opened, id, uid));
    const Document project = runTask(store()->read(paths::project(uid, departmentId, id)));
    EXPECT_EQ(project.value(QStringLiteral("lastOpened")).toDateTime(), opened);
    EXPECT_EQ(Navigator::instance().currentRoute(), routes::dashboard);
    auto *page = qobject_cast<QLabel *>(Navigator::instance().currentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->text(), id);
}

TEST_F(OpeningProjects, FailedLastOpenedWriteOpensNothing)
{
    // No project is stored under "gone", so the update of its document fails.
    runTask(projects->updateProjectLastOpenedParameter(departmentId, at(1), QStringLiteral("gone"), uid));
    // The dashboard opens after a successful write, so with the write failing no page has been put
    // on the stack.
    EXPECT_EQ(Navigator::instance().depth(), 0);
}

TEST_F(ProjectsController, ProjectDataThenMembers)
{
    const QString id = seedProject(departmentId, QStringLiteral("Lens"), QStringLiteral("Optics"), 1);
    // Written as u3, me, u2, so the order me, u2, u3 expected at the end cannot come from the
    // order of writing.
    for (const char *member : {"u3", "me", "u2"}) {
        const QString m = QString::fromLatin1(member);
        runTask(store()->replace(paths::members(uid, departmentId, id).document(m),
                                 {{QStringLiteral("uid"), m}, {QStringLiteral("username"), m.toUpper()}}));
    }
    EXPECT_FALSE(projects->projectRead);
    // projectOpened comes once the document is read, before the members' load has started.
    QStringList atOpening;
    // Records the state at the moment of the signal. Read afterwards, the members might have
    // arrived already and the order of events could no longer be seen.
    QObject::connect(projects.get(), &ProjectController::projectOpened, projects.get(), [&] {
        atOpening.append(projects->currentProject()().title.value_or(QString()));
        atOpening.append(QString::number(projects->projectMembers().size()));
    });
    projects->updateProject(departmentId, id, uid);
    // The ids are set before updateProject returns; the document and the members follow later,
    // hence the wait.
    EXPECT_EQ(projects->projectId()(), id);
    EXPECT_EQ(projects->departmentId()(), departmentId);
    ASSERT_TRUE(test::waitUntil([&] { return projects->projectMembers().size() == 3; }));
    // The title is there and the count of members is still 0, so listeners may use the project in
    // this signal but not its members.
    EXPECT_EQ(atOpening, test::strings({"Lens", "0"}));
    EXPECT_TRUE(projects->projectRead);
    EXPECT_EQ(projects->currentProject()().title, QStringLiteral("Lens"));
    QStringList uids;
    for (const Entry &m : projects->projectMembers()()) {
        // A member carries two fields, uid and username, with nothing added on the way from the
        // store.
        EXPECT_EQ(m.size(), 2);
        uids.append(m.value(QStringLiteral("uid")).toString());
    }
    EXPECT_EQ(uids, test::strings({"me", "u2", "u3"}));
}

TEST_F(ProjectsController, UnreadableProjectKeepsTheFormerOne)
{
    const QString id = seedProject(departmentId, QStringLiteral("Lens"), QStringLiteral("Optics"), 1);
    QSignalSpy opened(projects.get(), &ProjectController::projectOpened);
    projects->updateProject(departmentId, QStringLiteral("missing"), uid);
    // Runs the read for the ids that updateProject has just set and waits for its end, so the
    // checks below do not race with the read in the background.
    runTask(projects->getProjectData());
    EXPECT_FALSE(projects->projectRead);
    EXPECT_EQ(opened.count(), 0);
    projects->updateProject(departmentId, id, uid);
    // The readable project has to be in place before the next attempt, or there would be no former
    // one to keep.
    ASSERT_TRUE(test::waitUntil([&] { return projects->projectRead; }));
    projects->updateProject(departmentId, QStringLiteral("missing"), uid);
    runTask(projects->getProjectData());
    // The last read found no document, so the current project is still Lens, though a different id
    // was asked for.
    EXPECT_EQ(projects->currentProject()().title, QStringLiteral("Lens"));
    // Only the project that could be read was opened.
    EXPECT_EQ(opened.count(), 1);
}

TEST_F(ProjectsController, UsersAreEveryUserDocument)
{
    // Started together, so that the store commits them in few transactions.
    std::vector<QCoro::Task<>> writes;
    for (int i = 0; i < 1100; ++i) {
        // Padded to four digits, from user0000 to user1099, so the ids have equal length and sort
        // in the order of their numbers.
        const QString u = QStringLiteral("user%1").arg(i, 4, 10, QLatin1Char('0'));
        writes.push_back(store()->replace(paths::user(u), {{QStringLiteral("uid"), u}, {QStringLiteral("name"), u}}));
    }
    // Each task is moved out of the vector, as a QCoro task cannot be copied, and run to its end,
    // so the writes are finished before the users are read.
    for (auto &w : writes)
        runTask(std::move(w));
    runTask(projects->getUsers());
    // The 1100 written here and the fixture's own user make 1101; a read that stopped at a round
    // limit such as 1000 would fall short.
    EXPECT_EQ(projects->allUsers().size(), 1101);
}

/*
 * Fills the store with text of realistic length and offers helpers that open screens on that data,
 * so layouts can be checked with long names and several rows. SetUp runs the base fixture first,
 * then puts the file store in place, registers the routes and task dialog hooks, and seeds last.
 * The openers wait until the data has reached the page, because a page that is still loading would
 * have little to measure. After changing size or content, a test can call settleLayout and then
 * look at what inView returns.
 */
#pragma once

// The whole program in a window on the real store and file store: a user with
// long department names, a project shared with her, a project with tasks,
// notes, assets and a second member, and every route registered.

#include "controllers/assets_controller.h"
#include "controllers/shared_projects_controller.h"
#include "files/local_file_store.h"
#include "models/asset.h"
#include "models/comment.h"
#include "models/task.h"
#include "shell/overlay_host.h"
#include "startup/route_table.h"
#include "support/departments_fixture.h"
#include "support/layout_check.h"
#include "support/test_support.h"
#include "tasks/add_new_task_popup.h"

#include <QTest>

namespace velmo::test {

class LayoutFixture : public ScreenFixture {
public:
    // The table rows open their screens through these.
    using ScreenFixture::open;
    using DepartmentsFixture::projects;

protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        files = std::make_shared<LocalFileStore>(harness.dir.filePath(QStringLiteral("files")), 4096);
        // The result is used without a check, so a Platform has to be registered by the time the
        // base SetUp returns. The member keeps a share of the store for the tests.
        ServiceLocator::instance().find<Platform>()->files = files;
        registerRoutes(Navigator::instance());
        installTaskDialogHooks();
        seed();
    }

    // Twenty characters and less, as people name departments.
    static QStringList departmentNames()
    {
        return strings({"Engineering Services", "Marketing and Sales", "Customer Experience", "Quality Assurance",
                        "Human Resources", "Finance", "Research Department", "Logistics"});
    }

    void seed()
    {
        int minute = 0;
        for (const QString &name : departmentNames()) {
            // The counter is raised before use, so the eight departments get 1 to 8. The projects
            // below use 20 to 23, which keeps the values distinct.
            const QString id = seedDepartment(name, ++minute);
            // Keeps the id of the first department only; all the projects seeded below through
            // seedProject go into that one.
            if (department.isEmpty())
                department = id;
        }
        // This is the project the dashboard opens. Together with the next three it makes two
        // categories of two projects each.
        project = seedProject(department, QStringLiteral("Lens Calibration Rig"), QStringLiteral("Optical Systems"), 20);
        seedProject(department, QStringLiteral("Warehouse Robotics"), QStringLiteral("Optical Systems"), 21);
        seedProject(department, QStringLiteral("Supplier Onboarding"), QStringLiteral("Procurement and Vendors"), 22);
        // A very short title among long ones, so both extremes share a grid.
        seedProject(department, QStringLiteral("Q3"), QStringLiteral("Procurement and Vendors"), 23);

        // A copy another user's member management put into this user's tree.
        Project shared;
        shared.projectId = QStringLiteral("lens");
        shared.title = QStringLiteral("Spectrometer Upgrade");
        shared.category = QStringLiteral("Instruments");
        shared.lastOpened = at(30);
        // Written under this user's own uid, in the department "beasDep", with the document id
        // equal to projectId. openDepartments does not return successfully until a shared project
        // has appeared.
        runTask(store()->replace(paths::project(uid, QStringLiteral("beasDep"), QStringLiteral("lens")),
                                 shared.toJson()));

        runTask(store()->replace(paths::user(QStringLiteral("bea")),
                                 {{QStringLiteral("name"), QStringLiteral("Beatrice Montgomery-Hall")},
                                  {QStringLiteral("uid"), QStringLiteral("bea")}}));
        // The member's uid is both the document id and a field inside it, so the two must stay
        // equal.
        for (const auto &[memberUid, name] :
             {std::pair{uid, QStringLiteral("Mia")}, std::pair{QStringLiteral("bea"), QStringLiteral("Beatrice Montgomery-Hall")}})
            runTask(store()->replace(paths::members(uid, department, project).document(memberUid),
                                     {{QStringLiteral("uid"), memberUid}, {QStringLiteral("username"), name}}));
        // An update and not a replace, because seedProject has already written this document.
        runTask(store()->update(paths::project(uid, department, project),
                                {{QStringLiteral("lead"), QStringLiteral("Beatrice Montgomery-Hall")},
                                 {QStringLiteral("leadID"), QStringLiteral("bea")},
                                 {QStringLiteral("copilot"), QStringLiteral("Mia")},
                                 {QStringLiteral("copilotID"), uid},
                                 {QStringLiteral("subtitle"), QStringLiteral("Bench rig for the lens line")}}));

        const QStringList statuses = strings({"todo", "inProgress", "completed"});
        for (int i = 0; i < 6; ++i) {
            Task t;
            t.taskTitle = QStringLiteral("Calibrate the collimator bench %1").arg(i + 1);
            t.phase = QStringLiteral("3D Design");
            t.isDeliverableNeededForCompletion = 1;
            t.taskDescription = QStringLiteral("Align the optical axis and record the offsets for the report");
            t.taskID = QStringLiteral("task%1").arg(i);
            t.pilot = QStringLiteral("Beatrice Montgomery-Hall");
            t.copilot = QStringLiteral("Mia");
            // Dates count from today, so the tasks do not grow old as the calendar moves on. Task
            // i starts i days from now and ends nine days later; month and day have no leading
            // zero.
            t.startDate = QDate::currentDate().addDays(i).toString(QStringLiteral("yyyy/M/d"));
            t.endDate = QDate::currentDate().addDays(i + 9).toString(QStringLiteral("yyyy/M/d"));
            t.priorityLevel = i % 3;
            QVariantMap doc = t.toJson();
            // Set after toJson, so this value wins over any status the task may have written
            // itself.
            doc.insert(QStringLiteral("status"), statuses.at(i % 3));
            runTask(store()->replace(paths::tasks(uid, department, project).document(t.taskID), doc));
        }
        for (int i = 0; i < 3; ++i) {
            Comment c;
            c.type = QStringLiteral("text");
            c.comment = QStringLiteral("The bench arrived; the mounts need new screws before we can align it %1").arg(i);
            c.username = i % 2 ? QStringLiteral("Mia") : QStringLiteral("Beatrice Montgomery-Hall");
            // One, two and three hours ago, so the first comment is the newest.
            c.createdAt = QDateTime::currentDateTime().addSecs(-3600 * (i + 1));
            runTask(store()->add(paths::comments(uid, department, project), c.toJson()));
        }
        const QStringList categories = strings({"No category", "Supplier Datasheets", "No category"});
        for (int i = 0; i < 3; ++i) {
            Asset a;
            a.path = QStringLiteral("https://example.com/datasheets/collimator-%1.pdf").arg(i);
            a.pathName = QStringLiteral("Collimator datasheet revision %1").arg(i);
            a.created = QString::number(1700000000 + i);
            a.type = QStringLiteral("linkAssetType");
            a.assetID = QStringLiteral("asset%1").arg(i);
            a.assetCategory = categories.at(i);
            // assetID is optional and dereferenced here, so it must be set before this line.
            runTask(store()->replace(paths::assets(uid, department, project).document(*a.assetID), a.toJson()));
        }
    }

public:
    // The window's size for a row; the pages follow it.
    void sizeWindow(int width)
    {
        // A width of 1920 or more gets a height of 1080, anything narrower 1000: 1200 becomes 1200
        // x 1000.
        window->resize(width, width >= 1920 ? 1080 : 1000); // 1200 x 1000 is the smallest window
        QCoreApplication::processEvents();
    }

    template<typename Page>
    Page *current() const
    {
        // Gives null when the current page is of another type, so callers have to check the
        // result.
        return qobject_cast<Page *>(Navigator::instance().currentPage());
    }

    DepartmentsGrid *openDepartments()
    {
        auto *page = open<DepartmentsGrid>(routes::departments);
        auto shared = ServiceLocator::instance().findOrCreate<SharedProjectsController>();
        // EXPECT, because GoogleTest's ASSERT macros cannot be used in a function that returns a
        // value. After a timeout the test is marked as failed but the page is still returned.
        EXPECT_TRUE(waitUntil([&] {
            // The own grid and the shared projects are waited for separately, as either may be
            // ready first. In sharedLoading()() the first call returns an object and the second
            // reads its value.
            return page->body() == GridScreenFrame::Body::Grid && !shared->sharedLoading()()
                && !shared->sharedProjects().isEmpty();
        }));
        page->flushRedraw();
        return page;
    }
    ProjectDashboard *openDashboard()
    {
        // Done before opening, because the route receives only the project id and the department
        // has to be known from elsewhere.
        runTask(departments->getDepartmentInfo(uid, department));
        auto *page = open<ProjectDashboard>(routes::dashboard, {{QStringLiteral("projectId"), project}});
        EXPECT_TRUE(waitUntil([&] {
            // A null page keeps the condition false, so the wait ends in a failed check and not in
            // a crash.
            return page && !page->isLoading() && !assets()->assets().isEmpty() && !projects->todoTasks().isEmpty();
        }));
        runTask(projects->getUsers());
        return page;
    }
    std::shared_ptr<AssetsController> assets() const
    {
        return ServiceLocator::instance().findOrCreate<AssetsController>();
    }

    // What a person looks at now: the top dialog, else the open drawer, else the window.
    QWidget *inView() const
    {
        // The same order in which back closes things: a dialog lies above the drawer, and the
        // drawer above the screen.
        if (QWidget *dialog = OverlayHost::instance().topDialog())
            return dialog;
        if (QWidget *drawer = OverlayHost::instance().drawerContent())
            return drawer;
        return window.get();
    }
    // Lets the layouts, deferred redraws and the sizes that follow the window settle.
    void settleLayout()
    {
        // One round is not enough, since handling a resize can post further layout requests; three
        // let such a chain run out.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    std::shared_ptr<LocalFileStore> files;
    // Ids of the first seeded department and project, filled by seed() and empty before it.
    QString department;
    QString project;
};

} // namespace velmo::test

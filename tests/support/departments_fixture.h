/*
 * Prepares the signed-in state for tests in two layers. DepartmentsFixture registers a platform
 * over a temporary store, creates the controllers and makes "me" the current user, both stored and
 * shown; its seed helpers write documents straight to that user's collections. ScreenFixture adds
 * the signed-in account, a real window and the routes, so pages can be opened by route and waited
 * for. The platform must be registered before the controllers, and the controllers before the
 * window.
 */
#pragma once

#include "controllers/auth_controller.h"
#include "controllers/department_controller.h"
#include "controllers/profile_controller.h"
#include "controllers/project_controller.h"
#include "core/store_test_fixture.h"
#include "dashboard/project_dashboard.h"
#include "departments/departments_grid.h"
#include "projects/projects_grid.h"
#include "shell/main_window.h"
#include "shell/navigator.h"
#include "state/platform.h"
#include "state/service_locator.h"
#include "support/desktop_services.h"
#include "support/test_support.h"
#include "values/paths.h"

#include <QDateTime>
#include <QTimeZone>
#include <QVariantMap>

#include <vector>

namespace velmo::test {

// Test tables spell texts as plain literals.
inline QStringList strings(const std::vector<const char *> &list)
{
    QStringList out;
    for (const char *s : list)
        out.append(QString::fromUtf8(s));
    return out;
}

// A real store in a temporary directory registered as the platform, the three
// controllers of the signed-in screens, and one signed-in user "me".
class DepartmentsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::resetServices();
        auto platform = std::make_shared<Platform>();
        platform->store = harness.store;
        // Only the store is set; the other parts of the platform keep their default values, so a
        // test that needs files or images has to supply them.
        ServiceLocator::instance().put(platform, true);
        profile = ServiceLocator::instance().findOrCreate<ProfileController>();
        departments = ServiceLocator::instance().findOrCreate<DepartmentController>();
        projects = ServiceLocator::instance().findOrCreate<ProjectController>();
        profile->pointAtUser(uid);
        // One map feeds both the stored document and the shown user, so the profile on screen and
        // the store cannot start out different.
        const QVariantMap me{{QStringLiteral("name"), QStringLiteral("Mia")},
                             {QStringLiteral("profilePhoto"), QString()},
                             {QStringLiteral("email"), QStringLiteral("mia@example.com")},
                             {QStringLiteral("uid"), uid},
                             {QStringLiteral("lastOpenedProjectId"), QString()},
                             {QStringLiteral("lastOpenedDocumentId"), QString()}};
        runTask(store()->replace(paths::user(uid), me));
        profile->showUser(User::fromMap(me));
    }
    void TearDown() override { test::resetServices(); }

    std::shared_ptr<SqliteDocumentStore> store() const { return harness.store; }

    // Stores a department document as given; createdAt orders them.
    QString seedDepartment(const QVariantMap &data)
    {
        // The map is stored unchanged, so a departmentId in it is not matched to the id returned
        // here; the overload below does that.
        return runTask(store()->add(paths::departments(uid), data));
    }
    // Stores a department the way the program creates one: id written back.
    QString seedDepartment(const QString &title, int minute, qint64 iconCode = 57763)
    {
        // The id is known only once the store has added the document, so it is first stored empty
        // and then written back by the update.
        const QString id = seedDepartment({{QStringLiteral("departmentId"), QString()},
                                           {QStringLiteral("title"), title},
                                           {QStringLiteral("iconCode"), iconCode},
                                           {QStringLiteral("createdAt"), at(minute)}});
        runTask(store()->update(paths::department(uid, id), {{QStringLiteral("departmentId"), id}}));
        return id;
    }
    QString seedProject(const QString &departmentId, const QString &title, const QString &category, int minute)
    {
        Project p;
        p.projectId = QString();
        p.title = title;
        p.subtitle = QString();
        p.category = category;
        // A larger minute means opened more recently, which lets a test choose the order. As with
        // departments, the project's id is written back after the add.
        p.lastOpened = at(minute);
        const QString id = runTask(store()->add(paths::projects(uid, departmentId), p.toJson()));
        runTask(store()->update(paths::project(uid, departmentId, id), {{QStringLiteral("projectId"), id}}));
        return id;
    }
    static QDateTime at(int minute)
    {
        // Counts from a fixed moment in UTC, so results do not depend on the clock or time zone of
        // the machine: at(90) is 10:30 and at(900) is midnight at the start of the next day.
        // Widening before the multiplication keeps large minutes from overflowing an int.
        return QDateTime(QDate(2024, 3, 4), QTime(9, 0), Qt::UTC).addSecs(qint64(minute) * 60);
    }

    const QString uid = QStringLiteral("me");
    StoreHarness harness;
    std::shared_ptr<ProfileController> profile;
    std::shared_ptr<DepartmentController> departments;
    std::shared_ptr<ProjectController> projects;
};

// The screens in a real window: an AuthController with "me" signed in, the
// window with its navigator and overlays, and the routes of the screens.
class ScreenFixture : public DepartmentsFixture {
protected:
    void SetUp() override
    {
        DepartmentsFixture::SetUp();
        auth = std::make_shared<AuthController>();
        ServiceLocator::instance().put(auth, true);
        // Places the user in the controller directly, with the same uid, name and email as the
        // stored profile, so no sign-in has to run. This happens before the window is built.
        auth->holdUser(AuthUser{uid, QStringLiteral("Mia"), QStringLiteral("mia@example.com"), QString()});
        window = std::make_unique<MainWindow>();
        window->resize(1920, 1080);
        window->show();
        DepartmentsGrid::registerRoute(Navigator::instance());
        ProjectsGrid::registerRoute(Navigator::instance());
        ProjectDashboard::registerRoute(Navigator::instance());
    }
    // The window goes first, while the controllers its pages use are still registered. Deletions
    // queued with deleteLater are then delivered by hand, as no event loop is running to do it,
    // and only after that are the services reset.
    void TearDown() override
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DepartmentsFixture::TearDown();
    }

    template<typename Page>
    Page *open(const QString &route, const QVariantMap &args = {})
    {
        Navigator::instance().push(route, args);
        // The cast gives null when the route led to a page of another type. The failure is
        // recorded, but the null is still returned, so a caller that uses the page at once must
        // check it.
        auto *page = qobject_cast<Page *>(Navigator::instance().currentPage());
        EXPECT_NE(page, nullptr);
        return page;
    }
    // Lets what the last step started run to its end: the controllers' loads, the
    // events posted on the way and the open screen's queued redraw.
    void settle()
    {
        EXPECT_TRUE(waitUntil([this] {
            // Events are delivered before the flags are read, so a load or redraw started by a
            // queued event is still waited for. A current page that is not a GridScreenFrame has
            // no redraw to wait for, and only the loading flags count.
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents();
            auto *frame = qobject_cast<GridScreenFrame *>(Navigator::instance().currentPage());
            return !profile->departmentsLoading()() && !profile->projectsLoading()()
                && !(frame && frame->redrawPending());
        }));
    }

    std::shared_ptr<AuthController> auth;
    std::unique_ptr<MainWindow> window;
};

} // namespace velmo::test

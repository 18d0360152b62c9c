/*
 * Runs a real Timeline against a store that the test fills itself. SetUp registers the platform
 * and controllers and seeds the member "me"; a test then calls store(), load() and open(), in that
 * order, and works through the screen's controller. The harness store is shared with the
 * registered platform, so what store() writes is what the program's own loading reads. TearDown
 * lets the screen settle before it and the services go.
 */
#pragma once

// The timeline screen over the real embedded store: a project "prj1" of
// department "dep1" opened by "me", its tasks stored in the members' copies
// and loaded the way the program loads them.

#include "controllers/profile_controller.h"
#include "controllers/project_controller.h"
#include "core/store_test_fixture.h"
#include "gantt_fixture.h"
#include "state/platform.h"
#include "state/service_locator.h"
#include "support/desktop_services.h"
#include "support/project_seed.h"
#include "timeline/timeline.h"
#include "values/paths.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

namespace velmo::test {

// Dates are stored as text without zero padding: "2024/3/1" is 1 March 2024. The title is derived
// from the id, so "a" gives "Task a".
inline Entry timelineTask(const char *id, const char *start, const char *end, const char *status = "todo")
{
    return {{QStringLiteral("taskID"), QString::fromUtf8(id)},
            {QStringLiteral("taskTitle"), QStringLiteral("Task %1").arg(QString::fromUtf8(id))},
            {QStringLiteral("taskDescription"), QStringLiteral("Keep me")},
            {QStringLiteral("startDate"), QString::fromUtf8(start)},
            {QStringLiteral("endDate"), QString::fromUtf8(end)},
            {QStringLiteral("status"), QString::fromUtf8(status)}};
}

class TimelineScreenFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::resetServices();
        auto platform = std::make_shared<Platform>();
        platform->store = harness.store;
        // The platform must be in place before the controllers are created, so that they find this
        // store.
        ServiceLocator::instance().put(platform, true);
        ServiceLocator::instance().findOrCreate<ProfileController>();
        projects = ServiceLocator::instance().findOrCreate<ProjectController>();
        projects->pointAt(QStringLiteral("dep1"), QStringLiteral("prj1"), QStringLiteral("me"));
        setMembers({"me"});
        test::freshGantt();
    }
    void TearDown() override
    {
        // A test that never called open() has no screen to wait for.
        if (screen) {
            EXPECT_TRUE(test::waitUntil([this] { return screen->controller().isSettled(); }));
        }
        screen.reset();
        // Events still queued after the screen is destroyed run while the services are registered.
        QApplication::processEvents();
        test::resetServices();
    }
    void setMembers(std::initializer_list<const char *> uids)
    {
        QList<Entry> members;
        for (const char *uid : uids)
            members.append({{QStringLiteral("uid"), QString::fromUtf8(uid)},
                            {QStringLiteral("username"), QString::fromUtf8(uid)}});
        test::seedMembers(*projects, *harness.store, members);
    }
    Timeline &open(int width = 1600, int height = 1000)
    {
        // A second call builds the new screen before the old one is destroyed, and references to
        // the old one then dangle.
        screen = std::make_unique<Timeline>();
        screen->resize(width, height);
        screen->show();
        QApplication::processEvents();
        return *screen;
    }
    static DocumentPath taskPath(const char *uid, const QString &id)
    {
        return paths::tasks(QString::fromUtf8(uid), QStringLiteral("dep1"), QStringLiteral("prj1")).document(id);
    }
    // Stores the tasks in the copies of the given members.
    void store(const QList<Entry> &tasks, std::initializer_list<const char *> uids = {"me"})
    {
        // Each member has a separate copy, so two tasks for two members make four writes. The
        // document id comes from the task's own taskID.
        for (const char *uid : uids) {
            for (const Entry &t : tasks)
                test::runTask(harness.store->replace(taskPath(uid, t.value(QStringLiteral("taskID")).toString()), t));
        }
    }
    Document stored(const char *uid, const QString &id)
    {
        return test::runTask(harness.store->read(taskPath(uid, id)));
    }
    // Loads the task lists the way the program does and waits for the end of the load.
    void load() { test::runTask(projects->getProjectTasks()); }

    // Declared first, so it is destroyed last, after the screen and this fixture's hold on the
    // project controller.
    test::StoreHarness harness;
    std::shared_ptr<ProjectController> projects;
    std::unique_ptr<Timeline> screen;
};

} // namespace velmo::test

// From a write acknowledged on desktop A to the changed card's row in desktop
// B's board: 1,000 task writes over loopback, one server, two desktops, each
// with its own connection and session. Prints p50 and p99 and the verdict
// (goal: p99 under 100 ms).

#include "auth/remote_auth_client.h"
#include "board/task_board_model.h"
#include "controllers/live_changes.h"
#include "controllers/profile_controller.h"
#include "controllers/project_controller.h"
#include "files/remote_file_store.h"
#include "net/change_stream.h"
#include "server/server_harness.h"
#include "state/platform.h"
#include "state/service_locator.h"
#include "store/remote_document_store.h"
#include "support/run_task.h"
#include "values/paths.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

using namespace velmo;
using namespace Qt::StringLiterals;

namespace {

// With 1,000 samples the p99 index further down is int(1000 * 0.99) = 990, which leaves nine
// slower samples above it.
constexpr int kChanges = 1000;

// Turns this thread's event loop until pred holds or the time is up. It doesn't sleep between
// turns, so a result is seen without a polling delay. The final pred() call decides the result, so
// a condition met in the very last turn still counts as success.
template<typename Pred>
bool spinUntil(Pred pred, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!pred() && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return pred();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Checked before anything is started. Exit code 2 tells a missing cluster apart from a failed
    // run (1) and a missed goal (3).
    if (test::testPostgres().isEmpty()) {
        std::printf("VELMO_TEST_PG is not set: no PostgreSQL cluster to run the server on\n");
        return 2;
    }
    test::TestDatabase database;
    test::ServerProcess server(database);
    if (!server.isListening())
        return 1;
    test::seedAccount(database, u"ann"_s, u"ann@example.com"_s);
    test::seedAccount(database, u"ben"_s, u"ben@example.com"_s);
    test::RemoteDesktop ann(server.url());
    test::RemoteDesktop ben(server.url());
    runTask(ann.auth->signInWithEmail(u"ann@example.com"_s, test::kSeededPassword));
    runTask(ben.auth->signInWithEmail(u"ben@example.com"_s, test::kSeededPassword));
    const QString dep = u"lab"_s;
    const QString proj = u"lens"_s;
    // Each account writes the project and both member entries into its own tree through its own
    // connection, so both copies exist before the first task is written.
    for (const QString &uid : {u"ann"_s, u"ben"_s}) {
        auto &desk = uid == u"ann"_s ? ann : ben;
        runTask(desk.store->replace(paths::project(uid, dep, proj), {{u"projectId"_s, proj}}));
        for (const QString &member : {u"ann"_s, u"ben"_s})
            runTask(desk.store->replace(paths::members(uid, dep, proj).document(member), {{u"uid"_s, member}}));
    }

    // Only B's store, files and auth go into the process-wide locator, so the controllers created
    // from it belong to B. A stays a bare store client that does nothing but write.
    auto platform = std::make_shared<Platform>();
    platform->store = ben.store;
    platform->files = ben.files;
    platform->auth = ben.auth;
    ServiceLocator::instance().put<Platform>(platform, true);
    ServiceLocator::instance().findOrCreate<ProfileController>();
    auto projects = ServiceLocator::instance().findOrCreate<ProjectController>();
    projects->pointAt(dep, proj, u"ben"_s);
    runTask(projects->getProjectData());
    runTask(projects->getProjectTasks());
    LiveChanges live(ben.store->changeFeed());
    TaskBoardModel board(projects, TaskStatus::Todo);
    // The stream must be live before the first write, or the first samples would measure its
    // start-up instead of the delivery of a change.
    if (!spinUntil([&] { return ben.store->changeStream()->isLive(); }, 20000))
        return 1;

    // Both desktops live in this process and share this one clock, so their times can be
    // subtracted directly.
    QElapsedTimer clock;
    clock.start();
    qint64 rowAt = -1;
    QObject::connect(&board, &QAbstractItemModel::rowsInserted, [&] { rowAt = clock.nsecsElapsed(); });
    QList<double> latencies;     // from the write's acknowledgement on A
    QList<double> fromRequest;   // from the moment A sent the write
    latencies.reserve(kChanges);
    fromRequest.reserve(kChanges);
    for (int i = 0; i < kChanges; ++i) {
        Task task;
        // Each round uses a new ID (t0000 to t0999) and the status of the observed column, so the
        // change arrives as an inserted row, the one signal that sets rowAt.
        task.taskID = u"t%1"_s.arg(i, 4, 10, QLatin1Char('0'));
        task.taskTitle = u"Task %1"_s.arg(i);
        task.status = TaskStatus::Todo;
        // Must be reset before the write is sent: the row can arrive while runTask is still
        // waiting for the answer, and a later reset would wipe that time and make the wait below
        // time out.
        rowAt = -1;
        const qint64 sent = clock.nsecsElapsed();
        // A writes into B's tree, which is what makes the change cross from one desktop to the
        // other.
        QCoro::Task<> write = ann.store->replace(paths::tasks(u"ben"_s, dep, proj).document(task.taskID), task.toJson());
        runTask(std::move(write));
        const qint64 acknowledged = clock.nsecsElapsed();
        // The next write starts after this row has arrived, so the samples don't include queueing
        // behind earlier changes.
        if (!spinUntil([&] { return rowAt >= 0; }, 10000)) {
            std::printf("change %d never reached the board\n", i);
            return 1;
        }
        // The event may reach B before A has read the server's answer: 0 then.
        latencies.append(std::max<qint64>(0, rowAt - acknowledged) / 1e6);
        // Example: sent at 10 ms, row at 13 ms, acknowledged at 14 ms gives 0 ms in latencies and
        // 3 ms here.
        fromRequest.append((rowAt - sent) / 1e6);
    }
    std::sort(latencies.begin(), latencies.end());
    std::sort(fromRequest.begin(), fromRequest.end());
    // The upper middle of the sorted list: index 500 of 0 to 999.
    const double p50 = latencies.at(latencies.size() / 2);
    const double p99 = latencies.at(int(latencies.size() * 0.99));
    std::printf("changes: %d, board rows: %d\n", kChanges, board.rowCount());
    std::printf("write acknowledged on A -> card row in B's board: p50 %.2f ms, p99 %.2f ms, max %.2f ms\n", p50, p99,
                latencies.last());
    std::printf("write sent by A -> card row in B's board:         p50 %.2f ms, p99 %.2f ms, max %.2f ms\n",
                fromRequest.at(fromRequest.size() / 2), fromRequest.at(int(fromRequest.size() * 0.99)),
                fromRequest.last());
    std::printf("verdict: %s (goal p99 < 100 ms)\n", p99 < 100.0 ? "PASS" : "FAIL");
    ServiceLocator::instance().reset();
    return p99 < 100.0 ? 0 : 3;
}

// Project members at scale on the real SQLite store: a project of 5,000 tasks,
// 500 notes and 200 assets.
//
//   AddTenMembers / RawWrites   adding 10 new members (each gets a full copy)
//                               against the same documents written by plain
//                               store calls, all started at once (goal <= 1.5x);
//                               per turn of the UI thread's event loop while the
//                               operation ran (goal: no turn over 16 ms):
//                               max_gap_ms / p99_gap_ms by the clock,
//                               max_gap_cpu_ms / p99_gap_cpu_ms in the thread's
//                               own CPU time (what a busy machine does not
//                               inflate), turns_over_16ms / cpu_turns_over_16ms,
//                               turns; idle_max_gap_ms the longest turn of an
//                               idle stretch of equal length (what the machine
//                               adds on its own); load_avg_1m at the end
//   RemoveBigCopy               removing a member whose copy holds all of it,
//                               until every document of the copy is deleted;
//                               left_documents must be 0
//
// The ratio of the medians is printed after the run.
#include "controllers/project_controller.h"
#include "controllers/project_members_controller.h"
#include "models/member_copy.h"
#include "models/task.h"
#include "state/platform.h"
#include "state/service_locator.h"
#include "store/sqlite_database.h"
#include "store/sqlite_document_store.h"
#include "support/run_task.h"
#include "ui_turns.h"
#include "values/paths.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

using namespace velmo;
using namespace Qt::StringLiterals;

namespace {

constexpr int kTasks = 5000;
constexpr int kNotes = 500;
constexpr int kAssets = 200;
constexpr int kNewMembers = 10;
const QString kOwner = u"owner"_s;
const QString kDepartment = u"dep"_s;

// Holds the single times in milliseconds, under "add" and "raw", one per iteration; main takes the
// medians from them.
std::map<std::string, std::vector<double>> g_medians;

// The store and the controllers shared by all three benchmarks. The directory is declared first
// and so destroyed last, after this struct has let go of the database inside it.
struct Bench {
    QTemporaryDir dir;
    std::shared_ptr<SqliteDatabase> database;
    std::shared_ptr<SqliteDocumentStore> store;
    std::shared_ptr<ProjectController> projects;
    std::shared_ptr<ProjectMembersController> members;
    // Counts up and is never reset, so each round gets a project path that no earlier round has
    // written to.
    int nextProject = 0;

    // The order matters: the locator is emptied, then given a Platform with the SQLite store, and
    // only then asked for the controllers, so they are created with this store in place.
    Bench()
    {
        database = runTask(SqliteDatabase::open(dir.filePath(u"velmo.db"_s)), kWithoutTimeout);
        store = std::make_shared<SqliteDocumentStore>(database);
        ServiceLocator::instance().reset();
        auto platform = std::make_shared<Platform>();
        platform->store = store;
        ServiceLocator::instance().put(platform, true);
        projects = ServiceLocator::instance().findOrCreate<ProjectController>();
        members = ServiceLocator::instance().findOrCreate<ProjectMembersController>();
    }

    static QVariantMap task(int i)
    {
        Task t;
        t.taskTitle = u"Task %1"_s.arg(i);
        t.phase = u"Optical Design"_s;
        t.isDeliverableNeededForCompletion = 2;
        t.taskDescription = u"What task %1 is about, in a sentence or two."_s.arg(i);
        // Same pattern as the document name in writeCopy (task00007 for 7); change both together,
        // or a document's name and its taskID differ.
        t.taskID = u"task%1"_s.arg(i, 5, 10, QLatin1Char('0'));
        t.requiredDeliverables = std::nullopt;
        t.pilot = u"Owner"_s;
        t.copilot = QString();
        t.startDate = u"2030/1/2"_s;
        t.endDate = u"2030/2/3"_s;
        t.status = i % 3 == 0 ? TaskStatus::Todo : i % 3 == 1 ? TaskStatus::InProgress : TaskStatus::Completed;
        t.priorityLevel = 2;
        return t.toJson();
    }

    // Writes the whole project into uid's copy, all writes started at once.
    QCoro::Task<> writeCopy(QString uid, QString project, QList<QString> memberUids)
    {
        // A QCoro task starts running when it is created, so filling this vector starts the writes
        // and the loop at the end merely collects them. The parameters are taken by value because
        // the coroutine outlives the call expression that passed them.
        std::vector<QCoro::Task<>> writes;
        writes.push_back(store->replace(paths::project(uid, kDepartment, project),
                                        {{u"projectId"_s, project}, {u"title"_s, u"Big"_s}, {u"lead"_s, QString()},
                                         {u"leadID"_s, QString()}, {u"copilot"_s, QString()},
                                         {u"copilotID"_s, QString()}, {u"category"_s, u"Scale"_s}}));
        for (const QString &m : memberUids)
            writes.push_back(store->replace(paths::members(uid, kDepartment, project).document(m),
                                            {{u"uid"_s, m}, {u"username"_s, m}}));
        for (int i = 0; i < kTasks; ++i)
            writes.push_back(store->replace(paths::tasks(uid, kDepartment, project).document(
                                                u"task%1"_s.arg(i, 5, 10, QLatin1Char('0'))),
                                            task(i)));
        for (int i = 0; i < kAssets; ++i) {
            const QString id = u"asset%1"_s.arg(i, 4, 10, QLatin1Char('0'));
            writes.push_back(store->replace(paths::assets(uid, kDepartment, project).document(id),
                                            {{u"path"_s, u"https://example.com/"_s + id}, {u"pathName"_s, id},
                                             {u"created"_s, u"1700000000"_s}, {u"type"_s, u"linkAssetType"_s},
                                             {u"assetID"_s, id}, {u"assetCategory"_s, u"No category"_s}}));
        }
        // The creation times lie one millisecond apart, so no two notes share one and their order
        // by time is the order of i.
        for (int i = 0; i < kNotes; ++i)
            writes.push_back(store->replace(
                paths::comments(uid, kDepartment, project).document(u"note%1"_s.arg(i, 4, 10, QLatin1Char('0'))),
                {{u"type"_s, u"text"_s}, {u"comment"_s, u"Note %1 with a few words in it"_s.arg(i)},
                 {u"username"_s, u"Owner"_s}, {u"fileNameAndDownloadUrl"_s, QVariant()},
                 {u"createdAt"_s, QDateTime::fromMSecsSinceEpoch(1700000000000 + i, Qt::UTC)}}));
        for (QCoro::Task<> &w : writes)
            co_await std::move(w);
    }

    // A fresh project in the owner's tree, open in the project controller.
    QString openFreshProject(QList<QString> memberUids = {})
    {
        const QString project = u"proj%1"_s.arg(nextProject++);
        // The owner is put in front of the given members, so an empty list still yields a project
        // with one member.
        memberUids.prepend(kOwner);
        runTask(writeCopy(kOwner, project, memberUids), kWithoutTimeout);
        // The controller has to point at the new project before the three loads, which take no
        // path of their own. After them the project's data, members and tasks are loaded, so the
        // benchmarks don't time this first load.
        projects->pointAt(kDepartment, project, kOwner);
        runTask(projects->getProjectData(), kWithoutTimeout);
        runTask(projects->getProjectMembers(), kWithoutTimeout);
        runTask(projects->getProjectTasks(), kWithoutTimeout);
        return project;
    }
};

// Built on the first call, which comes from a running benchmark, so the application object of main
// already exists by then.
Bench &bench()
{
    static Bench b;
    return b;
}

// The full list of members wanted after the change: ten new ones plus the owner. The round is part
// of the uid (m3_0 to m3_9 for round 3), so no round meets a tree that an earlier one filled.
QList<ProjectMember> tenNewMembersAndOwner(int round)
{
    QList<ProjectMember> list;
    for (int i = 0; i < kNewMembers; ++i) {
        const QString uid = u"m%1_%2"_s.arg(round).arg(i);
        list.append(projectMember(uid, uid));
    }
    list.append(projectMember(kOwner, u"Owner"_s));
    return list;
}

// Waits for the reload the operation started, so the next round starts quiet.
void settle()
{
    Bench &b = bench();
    runTask(b.projects->getProjectMembers(), kWithoutTimeout);
    runTask(b.projects->getProjectTasks(), kWithoutTimeout);
}

void AddTenMembers(benchmark::State &state)
{
    Bench &b = bench();
    // Static because the function is entered anew for each repetition; a local counter would hand
    // out the same uids five times.
    static int round = 0;
    // Overwritten by each iteration, so the counters below describe the last one. With one
    // iteration per repetition that is the whole repetition.
    bench::TurnStats busy, idle;
    for (auto _ : state) {
        state.PauseTiming();
        b.openFreshProject();
        const QList<ProjectMember> wanted = tenNewMembersAndOwner(round++);
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        // The second list is empty: nobody is removed, so the time is that of adding alone.
        // measureTurns watches the event loop that runTask keeps turning meanwhile.
        busy = bench::measureTurns(
            [&] { runTask(b.members->manageProjectMembers(wanted, {}, ProjectPilots{}), kWithoutTimeout); });
        const qint64 took = clock.nsecsElapsed();
        // The benchmarks are registered with UseManualTime, so this value in seconds is the
        // reported time; the preparation and the idle stretch don't enter it.
        state.SetIterationTime(took / 1e9);
        // Runs an empty event loop for as long as the operation took, cut to whole milliseconds:
        // 1,234,567,890 ns gives 1,234 ms. Turns that are long here too come from the machine and
        // not from the operation.
        idle = bench::measureTurns([took] {
            QEventLoop loop;
            QTimer::singleShot(int(took / 1000000), &loop, &QEventLoop::quit);
            loop.exec();
        });
        settle();
        g_medians["add"].push_back(took / 1e6);
    }
    state.counters["max_gap_ms"] = busy.maxWallMs;
    state.counters["p99_gap_ms"] = busy.p99WallMs;
    state.counters["max_gap_cpu_ms"] = busy.maxCpuMs;
    state.counters["p99_gap_cpu_ms"] = busy.p99CpuMs;
    state.counters["turns_over_16ms"] = busy.wallOverFrame;
    state.counters["cpu_turns_over_16ms"] = busy.cpuOverFrame;
    state.counters["turns"] = busy.turns;
    state.counters["idle_max_gap_ms"] = idle.maxWallMs;
    state.counters["load_avg_1m"] = bench::loadAverage1m();
    // Computed, not counted. Each new member gets 1 project document, 11 member entries (ten new
    // and the owner), 5,000 tasks, 500 notes and 200 assets: 5,712 documents, 57,120 for all ten.
    state.counters["writes"] = double(kNewMembers * (1 + kNewMembers + 1 + kTasks + kNotes + kAssets));
}

// The same documents as AddTenMembers writes, by plain store calls started at once.
QCoro::Task<> rawWrites(std::shared_ptr<DocumentStore> store, QString project, QList<ProjectMember> wanted,
                        Project current)
{
    // The sources are read back from the owner's copy, one list after the other. These reads fall
    // inside the measured time.
    const DocumentList tasks = co_await store->list(paths::tasks(kOwner, kDepartment, project));
    const DocumentList notes = co_await store->list(paths::comments(kOwner, kDepartment, project));
    const DocumentList assets = co_await store->list(paths::assets(kOwner, kDepartment, project));
    const QVariantMap projectDoc = membercopy::projectDocument(current, project, ProjectPilots{});
    std::vector<QCoro::Task<>> writes;
    for (const ProjectMember &m : wanted) {
        const QString uid = *m.uid;
        // The owner is in the list for the member entries below but already has a copy, so none is
        // written for it.
        if (uid == kOwner)
            continue;
        writes.push_back(store->replace(paths::project(uid, kDepartment, project), projectDoc));
        for (const ProjectMember &other : wanted)
            writes.push_back(store->replace(paths::members(uid, kDepartment, project).document(*other.uid),
                                            membercopy::memberEntry(other)));
        for (const Document &a : assets)
            writes.push_back(store->replace(paths::assets(uid, kDepartment, project).document(a.id), a.data));
        // Notes go through add, without an ID from here, while the other documents keep theirs.
        // The lambda captures nothing on purpose: the closure is gone after this statement while
        // its coroutine may still be suspended, and parameters are kept in the coroutine's own
        // frame. The wrapper also drops whatever add gives back, so the task fits the vector.
        for (const Document &n : notes)
            writes.push_back([](std::shared_ptr<DocumentStore> s, CollectionPath c, QVariantMap d) -> QCoro::Task<> {
                co_await s->add(std::move(c), std::move(d));
            }(store, paths::comments(uid, kDepartment, project), n.data));
        for (const Document &t : tasks)
            writes.push_back(store->replace(paths::tasks(uid, kDepartment, project).document(t.id), t.data));
    }
    for (QCoro::Task<> &w : writes)
        co_await std::move(w);
}

void RawWrites(benchmark::State &state)
{
    Bench &b = bench();
    // Starts at 1000 to keep clear of the uids of AddTenMembers, which counts from 0 in the same
    // database.
    static int round = 1000;
    for (auto _ : state) {
        state.PauseTiming();
        const QString project = b.openFreshProject();
        const QList<ProjectMember> wanted = tenNewMembersAndOwner(round++);
        // Copied before the clock starts; the coroutine takes its own copy of it as well.
        const Project current = b.projects->currentProject()();
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        runTask(rawWrites(b.store, project, wanted, current), kWithoutTimeout);
        const qint64 took = clock.nsecsElapsed();
        state.SetIterationTime(took / 1e9);
        g_medians["raw"].push_back(took / 1e6);
    }
}

void RemoveBigCopy(benchmark::State &state)
{
    Bench &b = bench();
    static int round = 0;
    // Stays -1 if no iteration ran, which can't be mistaken for a clean removal with 0 left.
    qsizetype left = -1;
    for (auto _ : state) {
        state.PauseTiming();
        const QString gone = u"gone%1"_s.arg(round++);
        // The member is first listed in the owner's copy, then gets a full copy of its own: 1
        // project document, 2 member entries and 5,700 tasks, notes and assets.
        const QString project = b.openFreshProject({gone});
        runTask(b.writeCopy(gone, project, {kOwner, gone}), kWithoutTimeout);
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        // The first list holds who stays, the second who goes.
        runTask(b.members->manageProjectMembers({projectMember(kOwner, u"Owner"_s)}, {projectMember(gone, gone)},
                                                ProjectPilots{}),
                kWithoutTimeout);
        QEventLoop wait;
        // Removals can still be pending when the call returns. The count is checked first because
        // with none pending the signal may already have been sent, and the loop would wait for it
        // forever. No events run between the check and exec(), so a signal delivered through this
        // thread's loop isn't missed.
        if (b.members->pendingRemovals() > 0) {
            QObject::connect(b.members.get(), &ProjectMembersController::removalsSettled, &wait, &QEventLoop::quit);
            wait.exec();
        }
        // Taken after the wait, so the time covers the deletion of the copy and not just the call.
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        state.PauseTiming();
        // Counts what the four collections under the removed member's project still hold; the
        // project document itself is not part of the sum.
        left = 0;
        for (const QString &c : {u"assets"_s, u"comments"_s, u"members"_s, u"tasks"_s})
            left += runTask(b.store->list(paths::project(gone, kDepartment, project).collection(c))).size();
        settle();
        state.ResumeTiming();
    }
    state.counters["left_documents"] = double(left);
}

// Takes the vector by value, so sorting leaves the caller's samples in order. Five samples give
// the third smallest; an even count gives the upper of the two middle ones, 3 for {1, 2, 3, 4}.
// Empty input gives 0, which main reads as "did not run".
double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

// One iteration per repetition, as each one needs a fresh project. The five repetitions supply the
// five samples behind each median.
BENCHMARK(AddTenMembers)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(RawWrites)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(RemoveBigCopy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

int main(int argc, char **argv)
{
    // Comes before the benchmarks because their event loops and timers need an application object.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::printf("load average (1 min) at start: %.2f\n", bench::loadAverage1m());
    benchmark::RunSpecifiedBenchmarks();
    std::printf("load average (1 min) at end: %.2f\n", bench::loadAverage1m());
    benchmark::Shutdown();
    const double add = median(g_medians["add"]);
    const double raw = median(g_medians["raw"]);
    // With a --benchmark_filter that leaves one of the two out, its median is 0 and the ratio is
    // skipped, which also avoids a division by zero.
    if (add > 0 && raw > 0)
        std::printf("\nAddTenMembers / RawWrites (medians): %.0f ms / %.0f ms = %.2fx (goal <= 1.5x)\n", add, raw,
                    add / raw);
    // Empties the locator while the application object still exists.
    ServiceLocator::instance().reset();
    return 0;
}

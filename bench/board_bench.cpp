// The task board at scale: a project of N tasks (--tasks=N, 5,000 unless given;
// 40 % to do, 30 % in progress, 30 % completed) on the real SQLite store.
//
//   OpenBoard / RawRead        opening the project to the first drawn board, against
//                              the plain store read of the same documents (goal <= 2x)
//   MoveUiThread               the UI-thread time of one move, board open, 50 members:
//                              the operation, the board's relayout and one repaint
//                              (goal: median < 4 ms of the UI thread's CPU time)
//   MoveFanOut / RawWrites50   a move until its 50 member writes are stored, against
//                              50 plain store writes of the same key (goal <= 1.5x)
//   PaintBoard                 one repaint of the open board, 1920 x 1080, with an
//                              expanded card in every column
//   HugeCardLayout/N           laying out one expanded card whose description is N
//                              characters without a space (goal < 16 ms, a frame)
//
// The ratios and the peak resident memory (VmHWM, goal < 150 MB) are printed after
// the run.
#include "bench_figures.h"
#include "bench_support.h"
#include "task_docs.h"
#include "support/project_seed.h"

#include "board/kanban_column.h"
#include "board/list_of_tasks.h"
#include "board/task_board_model.h"
#include "board/task_card.h"
#include "board/task_card_layout.h"
#include "controllers/auth_controller.h"
#include "controllers/profile_controller.h"
#include "controllers/project_controller.h"
#include "dashboard/dashboard_main_section.h"
#include "kit/fonts.h"
#include "models/task.h"
#include "state/platform.h"
#include "state/service_locator.h"
#include "store/sqlite_database.h"
#include "store/sqlite_document_store.h"
#include "values/paths.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace velmo;
using namespace Qt::StringLiterals;

namespace {

const QString kOwner = u"owner"_s;
const QString kDepartment = u"dep"_s;
const QString kProject = u"proj"_s;
constexpr int kMembers = 50;
// The project's tasks, and how many of them each list holds.
int taskCount = 5000;
int todoCount() { return taskCount * 2 / 5; }
int inProgressCount() { return taskCount * 3 / 10; }
int completedCount() { return taskCount - todoCount() - inProgressCount(); }

using velmo::bench::run;
using velmo::bench::taskDoc;

template<typename Pred>
void spinUntil(Pred pred)
{
    while (!pred())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents, 5);
}

QString memberUid(int i)
{
    return i == 0 ? kOwner : u"member%1"_s.arg(i, 2, 10, QLatin1Char('0'));
}

// The store, the controllers and a shown board, built once for every benchmark.
struct World {
    QTemporaryDir dir;
    std::shared_ptr<SqliteDatabase> database;
    std::shared_ptr<SqliteDocumentStore> store;
    std::shared_ptr<ProjectController> controller;
    std::unique_ptr<QWidget> window;
    DashboardMainSection *section = nullptr;
    // The task moved back and forth.
    QString movingId;

    World()
    {
        database = run(SqliteDatabase::open(dir.filePath(u"velmo.db"_s)));
        store = std::make_shared<SqliteDocumentStore>(database);
        auto platform = std::make_shared<Platform>();
        platform->store = store;
        ServiceLocator::instance().put(platform, true);
        ServiceLocator::instance().put(std::make_shared<AuthController>(), true);
        auto profile = ServiceLocator::instance().findOrCreate<ProfileController>();
        profile->showUser(User::fromMap({{u"name"_s, u"Mia"_s}, {u"uid"_s, kOwner}}));
        controller = ServiceLocator::instance().findOrCreate<ProjectController>();
        controller->pointAt(kDepartment, kProject, kOwner);

        for (int i = 0; i < taskCount; ++i) {
            const QString status = i < todoCount()                       ? u"todo"_s
                                   : i < todoCount() + inProgressCount() ? u"inProgress"_s
                                                                         : u"completed"_s;
            const QVariantMap doc = taskDoc(i, status);
            store->replace(paths::tasks(kOwner, kDepartment, kProject).document(doc.value(u"taskID"_s).toString()),
                           doc);
        }
        movingId = taskDoc(0, u"todo"_s).value(u"taskID"_s).toString();
        QList<QVariantMap> members;
        for (int m = 0; m < kMembers; ++m) {
            members.append({{u"uid"_s, memberUid(m)}, {u"username"_s, u"Member %1"_s.arg(m)}});
            if (m > 0)
                store->replace(paths::tasks(memberUid(m), kDepartment, kProject).document(movingId),
                               taskDoc(0, u"todo"_s));
        }
        // The last write of the burst finishing means all have.
        run(store->replace(paths::tasks(kOwner, kDepartment, kProject).document(u"zzzz"_s), taskDoc(9999, u"x"_s)));
        run(store->remove(paths::tasks(kOwner, kDepartment, kProject).document(u"zzzz"_s)));
        test::seedMembers(*controller, *store, members);
    }

    void openBoard()
    {
        window = std::make_unique<QWidget>();
        window->resize(1920, 1080);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        section = new DashboardMainSection(window.get());
        layout->addWidget(section);
        window->show();
    }
    void closeBoard()
    {
        window.reset();
        section = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Lays out what is pending and paints the board, as the event loop does.
    void draw()
    {
        for (int i = 0; i < 2; ++i)
            QCoreApplication::processEvents();
    }
    // What the event loop does after a change: the columns' pending relayout, then
    // the repaint of what changed.
    void update()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    void settle()
    {
        spinUntil([this] { return controller->pendingTaskWrites() == 0; });
    }
};

World *world = nullptr;

double clockMs(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Wall time, and the CPU time of the UI thread and of the whole process (the
// store's worker included): the machine may be shared, and CPU time does not
// count the time spent waiting for a core.
struct Stopwatch {
    QElapsedTimer wall;
    double thread = clockMs(CLOCK_THREAD_CPUTIME_ID);
    double process = clockMs(CLOCK_PROCESS_CPUTIME_ID);
    Stopwatch() { wall.start(); }
};

struct Figure {
    double wall = 0;
    double thread = 0;
    double process = 0;
    qint64 iterations = 0;
    // The fastest iteration: the least disturbed by other work on a shared machine.
    double minWall = 1e300;
    double minThread = 1e300;
    double minProcess = 1e300;
};
std::map<std::string, Figure> figures;
// Every iteration's UI-thread CPU time, for medians.
bench::Samples threadSamples;

// Records one iteration and returns its wall time in seconds.
double record(const std::string &name, const Stopwatch &sw)
{
    Figure &f = figures[name];
    const double wall = sw.wall.nsecsElapsed() / 1e6;
    const double thread = clockMs(CLOCK_THREAD_CPUTIME_ID) - sw.thread;
    const double process = clockMs(CLOCK_PROCESS_CPUTIME_ID) - sw.process;
    f.wall += wall;
    f.thread += thread;
    f.process += process;
    f.minWall = std::min(f.minWall, wall);
    f.minThread = std::min(f.minThread, thread);
    f.minProcess = std::min(f.minProcess, process);
    f.iterations += 1;
    threadSamples.add(name, thread);
    return wall / 1e3;
}

double mean(const std::string &name, double Figure::*field)
{
    const Figure &f = figures[name];
    return f.iterations ? f.*field / f.iterations : 0;
}

void RawRead(benchmark::State &state)
{
    for (auto _ : state) {
        Stopwatch sw;
        const DocumentList docs = run(world->store->list(paths::tasks(kOwner, kDepartment, kProject)));
        benchmark::DoNotOptimize(docs.size());
        state.SetIterationTime(record("RawRead", sw));
    }
}
BENCHMARK(RawRead)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Empties the board's lists the way the program does: by loading a project without tasks.
void emptyLists()
{
    auto &c = *world->controller;
    c.pointAt(kDepartment, u"emptyProject"_s, kOwner);
    run(c.getProjectTasks());
    c.pointAt(kDepartment, kProject, kOwner);
    QCoreApplication::processEvents();
}

void OpenBoard(benchmark::State &state)
{
    for (auto _ : state) {
        emptyLists();
        Stopwatch sw;
        world->openBoard();
        run(world->controller->getProjectTasks());
        world->draw();
        state.SetIterationTime(record("OpenBoard", sw));
        if (world->controller->todoTasks().size() != todoCount()
            || world->controller->completedTasks().size() != completedCount())
            state.SkipWithError("the board did not load every task");
        world->closeBoard();
    }
}
BENCHMARK(OpenBoard)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The card menu's move, one way or back.
void moveOnce(bool forward)
{
    world->controller->moveTask(world->movingId, forward ? TaskStatus::InProgress : TaskStatus::Todo);
}

void MoveUiThread(benchmark::State &state)
{
    world->openBoard();
    run(world->controller->getProjectTasks());
    world->draw();
    bool forward = true;
    for (auto _ : state) {
        Stopwatch sw;
        moveOnce(forward);
        world->update();
        state.SetIterationTime(record("MoveUiThread", sw));
        world->settle();
        forward = !forward;
    }
    world->closeBoard();
}
BENCHMARK(MoveUiThread)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void MoveFanOut(benchmark::State &state)
{
    run(world->controller->getProjectTasks());
    bool forward = true;
    for (auto _ : state) {
        Stopwatch sw;
        moveOnce(forward);
        world->settle();
        state.SetIterationTime(record("MoveFanOut", sw));
        forward = !forward;
    }
}
BENCHMARK(MoveFanOut)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void PaintBoard(benchmark::State &state)
{
    world->openBoard();
    run(world->controller->getProjectTasks());
    world->draw();
    for (KanbanColumn *column : world->section->columns())
        column->list()->toggleCard(0);
    world->draw();
    for (auto _ : state) {
        Stopwatch sw;
        world->window->repaint();
        state.SetIterationTime(record("PaintBoard", sw));
    }
    world->closeBoard();
}
BENCHMARK(PaintBoard)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A description of n characters that offers no place to break a line.
void HugeCardLayout(benchmark::State &state)
{
    Task task = Task::fromMap(taskDoc(1, u"todo"_s));
    task.taskDescription = QString(static_cast<qsizetype>(state.range(0)), u'x');
    const std::string name = "HugeCardLayout/" + std::to_string(state.range(0));
    for (auto _ : state) {
        Stopwatch sw;
        const TaskCardLayout layout = TaskCardLayout::compute(task, true, 400);
        benchmark::DoNotOptimize(layout.height);
        state.SetIterationTime(record(name, sw));
    }
}
BENCHMARK(HugeCardLayout)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

int rawWritesPending = 0;

QCoro::Task<> trackRawWrite(QCoro::Task<> write)
{
    ++rawWritesPending;
    co_await std::move(write);
    --rawWritesPending;
}

// The same 50 writes a move makes, started together and waited for the same way.
void fiftyWrites(const std::shared_ptr<SqliteDocumentStore> &store, const QString &taskId, const QString &status)
{
    for (int m = 0; m < kMembers; ++m)
        trackRawWrite(store->update(paths::tasks(memberUid(m), kDepartment, kProject).document(taskId),
                                    {{u"status"_s, status}}));
    spinUntil([] { return rawWritesPending == 0; });
}

void RawWrites50(benchmark::State &state)
{
    bool forward = true;
    for (auto _ : state) {
        Stopwatch sw;
        fiftyWrites(world->store, world->movingId, forward ? u"inProgress"_s : u"todo"_s);
        state.SetIterationTime(record("RawWrites50", sw));
        forward = !forward;
    }
}
BENCHMARK(RawWrites50)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Where the time of one opening goes (printed with --phases): the fastest of
// several openings for each phase.
void printPhases(int runs)
{
    auto &c = *world->controller;
    const std::string reading = "read " + std::to_string(taskCount) + " documents, fill the lists and lay out";
    const char *names[] = {"build the board", reading.c_str(), "paint"};
    double wallMin[3], cpuMin[3];
    std::fill(std::begin(wallMin), std::end(wallMin), 1e300);
    std::fill(std::begin(cpuMin), std::end(cpuMin), 1e300);
    for (int r = 0; r < runs; ++r) {
        emptyLists();
        QElapsedTimer t;
        double cpu = clockMs(CLOCK_THREAD_CPUTIME_ID);
        int phase = 0;
        t.start();
        auto step = [&] {
            const double now = clockMs(CLOCK_THREAD_CPUTIME_ID);
            wallMin[phase] = std::min(wallMin[phase], t.nsecsElapsed() / 1e6);
            cpuMin[phase] = std::min(cpuMin[phase], now - cpu);
            ++phase;
            cpu = now;
            t.restart();
        };
        world->openBoard();
        step();
        run(c.getProjectTasks());
        step();
        world->draw();
        step();
        world->closeBoard();
    }
    std::printf("opening, by phase (fastest of %d):\n", runs);
    for (int i = 0; i < 3; ++i)
        std::printf("  %-28s wall %7.2f ms   UI-thread CPU %7.2f ms\n", names[i], wallMin[i], cpuMin[i]);
}

double peakResidentMb()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

void ratio(const char *label, const std::string &a, const std::string &b, double goal)
{
    if (!figures[a].iterations || !figures[b].iterations)
        return;
    std::printf("%s (goal <= %.1fx)\n", label, goal);
    auto line = [&](const char *what, double x, double y) {
        const double r = x / y;
        std::printf("    %-18s %8.2f ms / %8.2f ms = %5.2fx  %s\n", what, x, y, r, r <= goal ? "met" : "MISSED");
    };
    line("mean wall", mean(a, &Figure::wall), mean(b, &Figure::wall));
    line("mean process CPU", mean(a, &Figure::process), mean(b, &Figure::process));
    line("fastest wall", figures[a].minWall, figures[b].minWall);
    line("fastest proc. CPU", figures[a].minProcess, figures[b].minProcess);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    taskCount = bench::takeTaskCount(argc, argv, 5000);
    QApplication app(argc, argv);
    loadFonts();
    benchmark::Initialize(&argc, argv);
    std::printf("%d tasks (%d to do, %d in progress, %d completed), %d members\n", taskCount, todoCount(),
                inProgressCount(), completedCount(), kMembers);
    World w;
    world = &w;
    const bool phases = QCoreApplication::arguments().contains(u"--phases"_s);
    if (phases)
        printPhases(10);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\n");
    ratio("open to the first drawn board, against the raw read", "OpenBoard", "RawRead", 2.0);
    ratio("move fanned out to 50 members, against 50 raw writes", "MoveFanOut", "RawWrites50", 1.5);
    if (figures["MoveUiThread"].iterations) {
        std::printf("move, UI thread, %d tasks\n", taskCount);
        bench::printGoal(threadSamples, "MoveUiThread", "UI-thread CPU", 4);
        std::printf("    mean wall          %7.2f ms, fastest wall %7.2f ms\n", mean("MoveUiThread", &Figure::wall),
                    figures["MoveUiThread"].minWall);
    }
    if (figures["PaintBoard"].iterations) {
        std::printf("repaint of the open board\n");
        std::printf("    mean wall %7.2f ms, UI-thread CPU %7.2f ms, fastest wall %7.2f ms\n",
                    mean("PaintBoard", &Figure::wall), mean("PaintBoard", &Figure::thread),
                    figures["PaintBoard"].minWall);
    }
    for (const char *name : {"HugeCardLayout/100000", "HugeCardLayout/1000000"}) {
        if (!figures[name].iterations)
            continue;
        const double slowest = mean(name, &Figure::wall);
        std::printf("%s, one expanded card (goal < 16 ms)\n    mean wall %7.2f ms, UI-thread CPU %7.2f ms  %s\n",
                    name, slowest, mean(name, &Figure::thread), mean(name, &Figure::thread) < 16 ? "met" : "MISSED");
    }
    const double peak = peakResidentMb();
    std::printf("peak resident memory, VmHWM (goal < 150 MB)\n    %.1f MB  %s\n", peak, peak < 150 ? "met" : "MISSED");
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) > 0)
        std::printf("load average during the run: %.1f\n", load[0]);
    world = nullptr;
    ServiceLocator::instance().reset();
    benchmark::Shutdown();
    return 0;
}

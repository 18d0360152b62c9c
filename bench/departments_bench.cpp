// The departments and projects screens at scale, measured in one run against
// the store's own read of the same documents:
//
//   DepartmentsLoad  300 departments. Raw: the store's ordered query of them
//                    ("raw_ms"). Operation: ProfileController::getDepartments,
//                    the same query plus the records and the observable list
//                    ("load_ms"). Counter "ratio" = load / raw (goal: at most 1.5).
//   ProjectsLoad     1,000 projects in 40 categories. Raw: the ordered query.
//                    Operation: getDepartmentProjects (records, list and the
//                    category choices) plus the grouping into sorted sections.
//   ProjectsSearch   typing a search text on the 1,000-project screen: the
//                    categories of the matches and each section's projects ("ms").
//   ProjectsScroll   the projects screen of those 1,000 projects in a 1920 x 1080
//                    window, scrolled from top to bottom and back in wheel-sized
//                    steps, each step painted at once: the longest step on the UI
//                    thread ("max_gap_ms"; goal: none over 16 ms), the most CPU
//                    time one step took on that thread ("max_step_cpu_ms": steady
//                    on a busy machine), the mean step, the longest idle turn of
//                    the event loop ("idle_max_gap_ms": what the machine adds on
//                    its own) and how many tile widgets the screen made ("tiles").
//   ScreenOpen       pushing the projects screen until its sections are drawn.
//
// Run with --benchmark_repetitions to change the repetitions; read the medians.
#include "bench_support.h"

#include "controllers/auth_controller.h"
#include "controllers/department_controller.h"
#include "controllers/profile_controller.h"
#include "controllers/project_controller.h"
#include "projects/project_sections.h"
#include "projects/projects_grid.h"
#include "shell/main_window.h"
#include "shell/navigator.h"
#include "state/platform.h"
#include "state/service_locator.h"
#include "store/sqlite_database.h"
#include "store/sqlite_document_store.h"
#include "values/paths.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

using namespace velmo;

namespace {

constexpr int kDepartments = 300;
constexpr int kProjects = 1000;
constexpr int kCategories = 40;
constexpr int kScrollStep = 72; // three lines of a wheel notch
const QString kUid = QStringLiteral("bench-user");

using velmo::bench::run;

double ms(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}

// One user with 300 departments; the first holds 1,000 projects in 40 categories.
struct World {
    QTemporaryDir dir;
    std::shared_ptr<SqliteDocumentStore> store;
    QString departmentId;

    World()
    {
        if (!dir.isValid())
            throw std::runtime_error("no temporary directory");
        auto database = run(SqliteDatabase::open(dir.filePath(QStringLiteral("velmo.db"))));
        store = std::make_shared<SqliteDocumentStore>(database);
        auto platform = std::make_shared<Platform>();
        platform->store = store;
        ServiceLocator::instance().put(platform, true);
        auto auth = std::make_shared<AuthController>();
        auth->holdUser(AuthUser{kUid, QStringLiteral("Bench"), QStringLiteral("bench@example.com"), QString()});
        ServiceLocator::instance().put(auth, true);

        run(store->replace(paths::user(kUid), {{QStringLiteral("uid"), kUid},
                                                    {QStringLiteral("name"), QStringLiteral("Bench")},
                                                    {QStringLiteral("lastOpenedProjectId"), QString()},
                                                    {QStringLiteral("lastOpenedDocumentId"), QString()}}));
        const QDateTime start(QDate(2023, 1, 1), QTime(8, 0), Qt::UTC);
        std::vector<QCoro::Task<>> writes;
        for (int i = 0; i < kDepartments; ++i) {
            const QString id = store->newId(paths::departments(kUid));
            if (i == 0)
                departmentId = id;
            writes.push_back(store->replace(paths::department(kUid, id),
                                            {{QStringLiteral("departmentId"), id},
                                             {QStringLiteral("title"), QStringLiteral("Department %1").arg(i)},
                                             {QStringLiteral("iconCode"), qint64(0xe8b8)},
                                             {QStringLiteral("createdAt"), start.addSecs(i * 60)}}));
        }
        for (int i = 0; i < kProjects; ++i) {
            const QString id = store->newId(paths::projects(kUid, departmentId));
            Project p;
            p.projectId = id;
            p.title = QStringLiteral("Project %1 of the optical bench").arg(i);
            p.subtitle = QStringLiteral("What project %1 is about").arg(i);
            p.lead = p.leadID = p.copilot = p.copilotID = QString();
            // Mixed case, so that sorting ignores case for real.
            p.category = (i % 2 ? QStringLiteral("category %1") : QStringLiteral("Category %1")).arg(i % kCategories);
            p.lastOpened = start.addSecs(qint64((i * 7919) % kProjects) * 3600);
            writes.push_back(store->replace(paths::project(kUid, departmentId, id), p.toJson()));
        }
        for (auto &w : writes)
            run(std::move(w));
    }
};

World &world()
{
    static World w;
    return w;
}

struct Controllers {
    std::shared_ptr<ProfileController> profile = ServiceLocator::instance().findOrCreate<ProfileController>();
    std::shared_ptr<DepartmentController> departments =
        ServiceLocator::instance().findOrCreate<DepartmentController>();
    std::shared_ptr<ProjectController> projects = ServiceLocator::instance().findOrCreate<ProjectController>();
    Controllers() { profile->pointAtUser(kUid); }
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void DepartmentsLoad(benchmark::State &state)
{
    World &w = world();
    Controllers c;
    std::vector<double> raw;
    std::vector<double> load;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const DocumentList docs =
            run(w.store->query(paths::departments(kUid), QStringLiteral("createdAt"), SortOrder::Ascending));
        raw.push_back(ms(t));
        benchmark::DoNotOptimize(docs.size());
        t.restart();
        run(c.profile->getDepartments());
        load.push_back(ms(t));
        if (c.profile->departments().size() != kDepartments)
            state.SkipWithError("departments missing");
    }
    state.counters["raw_ms"] = median(raw);
    state.counters["load_ms"] = median(load);
    state.counters["ratio"] = median(load) / median(raw);
}

void ProjectsLoad(benchmark::State &state)
{
    World &w = world();
    Controllers c;
    std::vector<double> raw;
    std::vector<double> load;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const DocumentList docs = run(
            w.store->query(paths::projects(kUid, w.departmentId), QStringLiteral("lastOpened"), SortOrder::Ascending));
        raw.push_back(ms(t));
        benchmark::DoNotOptimize(docs.size());
        t.restart();
        run(c.profile->getDepartmentProjects(w.departmentId));
        const QList<ProjectSection> sections = projectSections(c.profile->departmentProjects()());
        load.push_back(ms(t));
        if (sections.size() != kCategories || c.profile->departmentProjects().size() != kProjects)
            state.SkipWithError("projects or categories missing");
    }
    state.counters["raw_ms"] = median(raw);
    state.counters["load_ms"] = median(load);
    state.counters["ratio"] = median(load) / median(raw);
}

void ProjectsSearch(benchmark::State &state)
{
    World &w = world();
    Controllers c;
    run(c.profile->getDepartmentProjects(w.departmentId));
    const QStringList typed{QStringLiteral("o"), QStringLiteral("op"), QStringLiteral("OPT"),
                            QStringLiteral("project 99"), QStringLiteral("zzz")};
    std::vector<double> spent;
    for (auto _ : state) {
        for (const QString &text : typed) {
            QElapsedTimer t;
            t.start();
            c.projects->searchProjects(text);
            c.projects->getSearchedProjectsCategories();
            const QList<ProjectSection> sections = searchedProjectSections(*c.projects);
            spent.push_back(ms(t));
            benchmark::DoNotOptimize(sections.size());
        }
    }
    c.projects->searchProjects(QString());
    state.counters["ms"] = median(spent);
    state.counters["max_ms"] = *std::max_element(spent.begin(), spent.end());
}

struct OpenScreen {
    std::unique_ptr<MainWindow> window = std::make_unique<MainWindow>();
    ProjectsGrid *page = nullptr;

    explicit OpenScreen(const QString &departmentId, double *openMs = nullptr)
    {
        window->resize(1920, 1080);
        window->show();
        QElapsedTimer t;
        t.start();
        Navigator::instance().push(routes::projects, {{QStringLiteral("departmentId"), departmentId}});
        page = qobject_cast<ProjectsGrid *>(Navigator::instance().currentPage());
        if (!page)
            throw std::runtime_error("the projects screen did not open");
        while (page->shownSections().size() != kCategories && t.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        window->repaint();
        if (openMs)
            *openMs = ms(t);
        // Let the screen's fade finish.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 400)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    ~OpenScreen()
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

void ScreenOpen(benchmark::State &state)
{
    World &w = world();
    Controllers c;
    std::vector<double> spent;
    for (auto _ : state) {
        double openMs = 0;
        OpenScreen screen(w.departmentId, &openMs);
        spent.push_back(openMs);
    }
    state.counters["open_ms"] = median(spent);
}

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void ProjectsScroll(benchmark::State &state)
{
    World &w = world();
    Controllers c;
    OpenScreen screen(w.departmentId);
    TileGridView *grid = screen.page->grid();
    QScrollBar *bar = grid->verticalScrollBar();
    double longest = 0;
    double longestCpu = 0;
    double total = 0;
    int steps = 0;
    for (auto _ : state) {
        // One step as the wheel makes it: the offset changes, the grid's viewport is
        // painted, then whatever else is queued runs.
        const auto step = [&](int value) {
            QElapsedTimer t;
            t.start();
            const double cpu = threadCpuMs();
            bar->setValue(value);
            grid->viewport()->repaint();
            QCoreApplication::processEvents();
            const double spent = ms(t);
            longest = std::max(longest, spent);
            longestCpu = std::max(longestCpu, threadCpuMs() - cpu);
            total += spent;
            ++steps;
        };
        for (int v = 0; v <= bar->maximum(); v += kScrollStep)
            step(v);
        for (int v = bar->maximum(); v >= 0; v -= kScrollStep)
            step(v);
    }
    // The same stretch of event-loop turns with nothing to do: what the machine adds on its own.
    double idleLongest = 0;
    for (int i = 0; i < steps; ++i) {
        QElapsedTimer t;
        t.start();
        QCoreApplication::processEvents();
        idleLongest = std::max(idleLongest, ms(t));
    }
    state.counters["max_gap_ms"] = longest;
    state.counters["max_step_cpu_ms"] = longestCpu;
    state.counters["mean_step_ms"] = steps ? total / steps : 0;
    state.counters["idle_max_gap_ms"] = idleLongest;
    state.counters["steps"] = steps;
    state.counters["tiles"] = grid->createdTileCount();
    state.counters["content_px"] = grid->contentHeight();
}

BENCHMARK(DepartmentsLoad)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();
BENCHMARK(ProjectsLoad)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();
BENCHMARK(ProjectsSearch)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(ScreenOpen)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(ProjectsScroll)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ProjectsGrid::registerRoute(Navigator::instance());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    world();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ServiceLocator::instance().reset();
    return 0;
}

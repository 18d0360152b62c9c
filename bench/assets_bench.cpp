// The assets column at scale: a project of 2,000 assets in 50 categories on the
// real SQLite store.
//
//   RawRead            the plain ordered store read of the 2,000 documents
//   OpenSection        the load through the controller to a drawn column
//                      (goal: at most 2x RawRead)
//   FoldUnfold         UI-thread time of folding or unfolding a group and
//                      repainting the list (goal: under 16 ms)
//   Hover              UI-thread time of the mouse moving onto another row and
//                      its repaint (goal: under 16 ms)
//
// Medians of the iterations and the ratio are printed after the run.
#include "assets/asset_list_model.h"
#include "assets/asset_list_view.h"
#include "assets/assets_section.h"
#include "bench_support.h"
#include "controllers/assets_controller.h"
#include "controllers/project_controller.h"
#include "models/asset.h"
#include "state/platform.h"
#include "state/service_locator.h"
#include "store/sqlite_database.h"
#include "store/sqlite_document_store.h"
#include "values/paths.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace velmo;
using namespace Qt::StringLiterals;

namespace {

// Builds one project in a temporary SQLite store, then measures reading it and showing it through
// the real controller and widgets. main creates a single World, and the benchmarks reach it
// through the global pointer, so the pointer must be set before they run. Each benchmark that
// draws opens its own section and closes it again. Every iteration hands its time to the benchmark
// library and also files it in the shared samples, from which main prints the medians.
const QString kOwner = u"owner"_s;
const QString kDepartment = u"dep"_s;
const QString kProject = u"proj"_s;
constexpr int kAssets = 2000;
constexpr int kCategories = 50;

// Reads the calling thread's CPU clock, so time spent waiting or work done on other threads does
// not count. Only differences between two calls on the same thread mean anything.
double threadMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Milliseconds by benchmark name. The library may call a benchmark function several times to
// settle on an iteration count, and the samples of those trial calls are kept here too.
std::map<std::string, std::vector<double>> samples;

double median(const std::string &name)
{
    // Sorts a copy, so the recorded order stays as it was. With an even count the upper middle
    // value is taken: of 1, 2, 3 and 4 ms the result is 3. A name without samples gives 0.
    std::vector<double> v = samples[name];
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct World {
    // Declared first and so destroyed last: the directory outlives this struct's own references to
    // the database inside it.
    QTemporaryDir dir;
    std::shared_ptr<SqliteDatabase> database;
    std::shared_ptr<SqliteDocumentStore> store;
    std::shared_ptr<ProjectController> projects;
    std::shared_ptr<AssetsController> assets;
    std::unique_ptr<AssetsSection> section;

    World()
    {
        database = bench::run(SqliteDatabase::open(dir.filePath(u"velmo.db"_s)));
        store = std::make_shared<SqliteDocumentStore>(database);
        auto platform = std::make_shared<Platform>();
        platform->store = store;
        ServiceLocator::instance().put(platform, true);
        projects = std::make_shared<ProjectController>();
        ServiceLocator::instance().put(projects);
        projects->pointAt(kDepartment, kProject, kOwner);
        assets = std::make_shared<AssetsController>(projects);
        for (int i = 0; i < kAssets; ++i) {
            Asset a;
            a.path = u"https://example.com/asset/%1"_s.arg(i);
            a.pathName = u"Asset %1 with a name long enough to be cut"_s.arg(i);
            // Each asset is one second newer than the one before, and all the values have ten
            // digits, so they sort the same as text and as numbers.
            a.created = QString::number(1700000000 + i);
            a.type = i % 3 ? u"linkAssetType"_s : u"fileAssetType"_s;
            a.assetID = u"asset%1"_s.arg(i, 5, 10, QLatin1Char('0'));
            // Every 40th asset, 50 in all, goes to "No category" and the rest cycle through the
            // numbered ones. Asset 40 is therefore not in "Category 40", while "Category 1" gets
            // 1, 51, 101 up to 1951, which makes 40 assets.
            a.assetCategory = i % 40 == 0 ? u"No category"_s : u"Category %1"_s.arg(i % kCategories);
            store->replace(paths::assets(kOwner, kDepartment, kProject).document(*a.assetID), a.toJson());
        }
        // The loop starts its writes without waiting for them. Waiting for one more write, queued
        // behind them, lets the burst finish before anything is timed. The extra document is then
        // removed, because OpenSection expects exactly kAssets assets.
        bench::run(store->replace(paths::assets(kOwner, kDepartment, kProject).document(u"zz"_s), {}));
        bench::run(store->remove(paths::assets(kOwner, kDepartment, kProject).document(u"zz"_s)));
    }

    void open()
    {
        section = std::make_unique<AssetsSection>(assets);
        section->resize(320, 1000);
        section->show();
    }
    void close()
    {
        section.reset();
        // Carries out any deleteLater still pending, since processEvents alone does not when no
        // event loop is running. Otherwise leftovers of one opening could pile up into the next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // What the event loop does next: pending layouts, then the paint.
    static void draw()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
};

World *world = nullptr;

void RawRead(benchmark::State &state)
{
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const DocumentList docs = bench::run(
            world->store->query(paths::assets(kOwner, kDepartment, kProject), u"created"_s, SortOrder::Descending));
        benchmark::DoNotOptimize(docs.size());
        const double ms = t.nsecsElapsed() / 1e6;
        samples["RawRead"].push_back(ms);
        // Manual time is given in seconds, hence the division.
        state.SetIterationTime(ms / 1e3);
    }
}
BENCHMARK(RawRead)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

void OpenSection(benchmark::State &state)
{
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        world->open();
        bench::run(world->assets->getProjectAssets());
        World::draw();
        // The clock stops here, so neither the check nor the teardown below is counted.
        const double ms = t.nsecsElapsed() / 1e6;
        if (world->assets->assets().size() != kAssets || !world->section->showsList())
            state.SkipWithError("the column does not show every asset");
        samples["OpenSection"].push_back(ms);
        state.SetIterationTime(ms / 1e3);
        world->close();
    }
}
BENCHMARK(OpenSection)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

void FoldUnfold(benchmark::State &state)
{
    world->open();
    bench::run(world->assets->getProjectAssets());
    World::draw();
    AssetListView *view = world->section->listView();
    const QString category = u"Category 1"_s;
    for (auto _ : state) {
        const double start = threadMs();
        // Each pass flips the same group, so folding and unfolding alternate and share one median.
        // The row lookup is part of the measured time.
        view->toggleGroup(view->assetModel()->groupRow(category));
        // repaint paints before it returns, whereas update would only schedule the paint and leave
        // it outside the measurement.
        view->viewport()->repaint();
        const double ms = threadMs() - start;
        samples["FoldUnfold"].push_back(ms);
        state.SetIterationTime(ms / 1e3);
    }
    world->close();
}
BENCHMARK(FoldUnfold)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

void Hover(benchmark::State &state)
{
    world->open();
    bench::run(world->assets->getProjectAssets());
    World::draw();
    AssetListView *view = world->section->listView();
    int row = 0;
    for (auto _ : state) {
        // The target position is worked out before the clock starts.
        const QPoint pos = view->visualRect(view->model()->index(row, 0)).center();
        const double start = threadMs();
        QMouseEvent move(QEvent::MouseMove, pos, view->viewport()->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &move);
        view->viewport()->repaint();
        const double ms = threadMs() - start;
        samples["Hover"].push_back(ms);
        state.SetIterationTime(ms / 1e3);
        // Steps through rows 0 to 11 and back to 0, so each move lands on a different row from the
        // last.
        row = (row + 1) % 12;
    }
    world->close();
}
BENCHMARK(Hover)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    World w;
    world = &w;
    benchmark::RunSpecifiedBenchmarks();
    // A benchmark left out by a filter has a median of 0; the small floor keeps the ratio from
    // dividing by zero.
    std::printf("\nmedians (ms): raw read %.2f, open to drawn column %.2f (ratio %.2f, goal <= 2), "
                "fold/unfold %.3f, hover %.3f (goal < 16)\n",
                median("RawRead"), median("OpenSection"), median("OpenSection") / std::max(1e-9, median("RawRead")),
                median("FoldUnfold"), median("Hover"));
    w.close();
    world = nullptr;
    benchmark::Shutdown();
    return 0;
}

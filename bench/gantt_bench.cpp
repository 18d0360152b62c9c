// The timeline with N bars over two years (--tasks=N, 5,000 unless given): one
// paint of the visible area (the chart rendered into a 1920 x 1080 image), one
// drag update (controller and the repaint it causes) and one zoom step, at
// viewRange 1, 22 and 400. Every iteration's UI-thread CPU time is kept; the
// medians are printed after the run with the goals and their verdicts:
//
//   paint of the visible area   < 4 ms up to 5,000 bars, < 8 ms with more
//
// velmo_bench_gantt_bench --tasks=50000 [--benchmark_filter=Paint]

#include "bench_figures.h"
#include "ui_turns.h"

#include "controllers/chart_date_range.h"
#include "controllers/gantt_chart_controller.h"
#include "kit/resources.h"
#include "timeline/chart_bars.h"
#include "timeline/chart_grid.h"
#include "timeline/chart_header.h"
#include "timeline/gantt_chart.h"
#include "timeline/issue_list_view.h"
#include "timeline/row_geometry.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

using namespace velmo;

namespace {

int bars = 5000;
bench::Samples samples;

// Runs one step of a benchmark and keeps its UI-thread CPU time under name.
template<typename Step>
void timed(const std::string &name, Step step)
{
    const double start = bench::threadCpuNowMs();
    step();
    samples.add(name, bench::threadCpuNowMs() - start);
}

std::string named(const char *what, int viewRange)
{
    return std::string(what) + "/" + std::to_string(viewRange);
}

struct Scene {
    // Outlives the window: the chart's parts hold it.
    std::unique_ptr<GanttChartController> controller = std::make_unique<GanttChartController>();
    IssueList issues;
    std::unique_ptr<QWidget> window;
    GanttChart *chart = nullptr;
};

// The tasks starting anywhere in 2024 and 2025, 1 to 30 days long; the chart
// shown 1920 x 1080, scrolled to its middle both ways.
// The scene in use and its zoom; dropped before the application ends (its widgets need it).
std::unique_ptr<Scene> current;
int currentRange = -1;

Scene &scene(int viewRange)
{
    if (current && currentRange == viewRange)
        return *current;
    current.reset();
    auto s = std::make_unique<Scene>();
    auto &c = *s->controller;
    c.viewRange = viewRange;
    c.setIssuesListWidth(520);
    QRandomGenerator random(42);
    for (int i = 0; i < bars; ++i) {
        auto issue = std::make_shared<Issue>();
        issue->id = QStringLiteral("task%1").arg(i);
        issue->title = QStringLiteral("Task number %1 of the big project").arg(i);
        issue->number = 1 + i % 3;
        issue->startTime = QDate(2024, 1, 1).addDays(random.bounded(730));
        issue->endTime = issue->startTime.addDays(random.bounded(30));
        s->issues.append(issue);
    }
    c.dateRange->fitToIssues(s->issues);
    s->window = std::make_unique<QWidget>();
    s->window->resize(1920, 1080);
    s->chart = new GanttChart(c, c.issues, s->window.get());
    s->chart->setGeometry(0, 0, 1920, 1080);
    s->window->show();
    QApplication::processEvents();
    c.chartScrollController->jumpTo(c.chartScrollController->maxOffset() / 2);
    c.barsScrollController->jumpTo(c.barsScrollController->maxOffset() / 2);
    QApplication::processEvents();
    current = std::move(s);
    currentRange = viewRange;
    return *current;
}

void BM_PaintVisibleArea(benchmark::State &state)
{
    const int range = static_cast<int>(state.range(0));
    Scene &s = scene(range);
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    const std::string name = named("paint", range);
    for (auto _ : state) {
        timed(name, [&] { s.chart->render(&image); });
        benchmark::DoNotOptimize(image.constBits());
    }
}

// The same, part by part: header, grid, bars, task list.
void BM_PaintPart(benchmark::State &state)
{
    Scene &s = scene(static_cast<int>(state.range(0)));
    QWidget *parts[] = {s.chart->header(), s.chart->grid(), s.chart->bars(), s.chart->issueList()};
    QWidget *part = parts[state.range(1)];
    QImage image(part->size(), QImage::Format_ARGB32_Premultiplied);
    const char *partNames[] = {"header", "grid", "bars", "list"};
    const std::string name = named(partNames[state.range(1)], static_cast<int>(state.range(0)));
    for (auto _ : state) {
        timed(name, [&] { part->render(&image); });
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_PaintPart)->ArgsProduct({{22, 400}, {0, 1, 2, 3}})->Unit(benchmark::kMillisecond);

// Three bars on screen are selected; the pointer moves a body drag back and
// forth. Each step runs the controller and paints what changed.
void dragUpdate(benchmark::State &state, int selected, const char *what)
{
    const int range = static_cast<int>(state.range(0));
    auto &c = *scene(range).controller;
    c.removeIssueSelection();
    const double top = c.barsScrollController->offset();
    const int firstRow = RowGeometry::visibleRows(top, top + 1, bars).first;
    c.setModifierKeys(false, true, false);
    for (int i = 0; i < selected; ++i)
        c.issueSelect(c.issues[(firstRow + 2 + i) % bars], c.issues);
    c.setModifierKeys(false, false, false);
    c.onIssueStartPan(PanType::middle);
    c.panStartX = 1000;
    QApplication::processEvents();
    double x = 1000;
    const std::string name = named(what, range);
    for (auto _ : state) {
        x = x > 1000 ? 1000 - c.dayWidth() / 3 : 1000 + c.dayWidth() / 3;
        timed(name, [&] {
            c.onIssueDateUpdate(x);
            QApplication::processEvents();
        });
    }
    c.onIssuePanCancel();
    c.removeIssueSelection();
    QApplication::processEvents();
}

void BM_DragUpdate(benchmark::State &state)
{
    dragUpdate(state, 3, "drag");
}

void BM_DragUpdateAllSelected(benchmark::State &state)
{
    dragUpdate(state, bars, "dragAll");
}

// One Alt + wheel step out and one back in: every bar is laid out again.
void BM_ZoomStep(benchmark::State &state)
{
    const int range = static_cast<int>(state.range(0));
    auto &c = *scene(range).controller;
    c.setModifierKeys(true, false, false);
    bool out = true;
    const std::string name = named("zoom", range);
    for (auto _ : state) {
        timed(name, [&] {
            c.onZoomWheel(out ? 1 : -1);
            QApplication::processEvents();
        });
        out = !out;
    }
    if (!out)
        c.onZoomWheel(-1);
    c.setModifierKeys(false, false, false);
}

void zoomLevels(benchmark::internal::Benchmark *b)
{
    for (int range : {1, 22, 400})
        b->Arg(range);
}

BENCHMARK(BM_PaintVisibleArea)->Apply(zoomLevels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragUpdate)->Apply(zoomLevels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragUpdateAllSelected)->Apply(zoomLevels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoomStep)->Apply(zoomLevels)->Unit(benchmark::kMillisecond);

void printFigures()
{
    const double paintGoal = bars <= 5000 ? 4 : 8;
    std::printf("\n%d bars, medians of the UI thread's CPU time per iteration\n", bars);
    for (int range : {1, 22, 400}) {
        const std::string zoom = "zoom " + std::to_string(range) + ": ";
        bench::printGoal(samples, named("paint", range), (zoom + "paint of the visible area").c_str(), paintGoal);
        for (const char *part : {"header", "grid", "bars", "list"})
            bench::printFigure(samples, named(part, range), (zoom + "  of which " + part).c_str());
        bench::printFigure(samples, named("drag", range), (zoom + "drag update, 3 bars selected").c_str());
        bench::printFigure(samples, named("dragAll", range), (zoom + "drag update, every bar selected").c_str());
        bench::printFigure(samples, named("zoom", range), (zoom + "zoom step").c_str());
    }
    std::printf("load average during the run: %.2f\n", bench::loadAverage1m());
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    bars = bench::takeTaskCount(argc, argv, 5000);
    QApplication app(argc, argv);
    initResources();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    printFigures();
    // The scene's widgets go before the application does.
    current.reset();
    benchmark::Shutdown();
    return 0;
}

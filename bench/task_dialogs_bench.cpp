// The edit-task dialog of a task with 10,000 deliverables.
//
//   OpenEditDialog10k      building and opening the dialog to its first drawn frame
//                          (goal < 16 ms)
//   OpenEditDialog0        the same for a task without deliverables (what the list adds)
//   RemoveDeliverable10k   removing one deliverable from its list, to the next drawn
//                          frame (goal < 16 ms)
//
// The mean wall and UI-thread CPU figures are printed after the run against the
// goal; on a loaded machine the thread CPU time is the steadier of the two.
#include "bench_support.h"

#include "controllers/profile_controller.h"
#include "controllers/project_controller.h"
#include "kit/fonts.h"
#include "models/task.h"
#include "shell/main_window.h"
#include "state/platform.h"
#include "state/service_locator.h"
#include "tasks/add_new_task_popup.h"
#include "tasks/deliverable_list_model.h"
#include "tasks/edit_task_popup.h"
#include "tasks/task_deliverables_widget.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <string>

using namespace velmo;
using namespace Qt::StringLiterals;

namespace {

constexpr int kDeliverables = 10000;

// Counts only the calling thread, so work on other threads and time spent waiting for a core stay
// out of the figure. Seconds and nanoseconds are joined into milliseconds: 2 s and 500,000 ns give
// 2000.5.
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Running sums in milliseconds, not means; main() divides them by runs when it prints.
struct Figure {
    double wall = 0;
    double cpu = 0;
    int runs = 0;
};
// Keyed by benchmark name. Inserting into a std::map leaves references valid, so a benchmark can
// hold its Figure throughout its loop.
std::map<std::string, Figure> figures;

Task bigTask(int deliverables = kDeliverables)
{
    Task t;
    t.taskID = u"t1"_s;
    t.taskTitle = u"Lens"_s;
    t.phase = u"Optical Design"_s;
    t.status = TaskStatus::Todo;
    t.startDate = u"2030/1/2"_s;
    t.endDate = u"2030/2/3"_s;
    for (int i = 0; i < deliverables; ++i) {
        t.deliverables.append({u"file:///d/%1/drawing-%1.pdf"_s.arg(i), u"drawing-%1.pdf"_s.arg(i)});
    }
    return t;
}

// Lays out and draws everything pending, as the next frame would.
void drawFrame(QWidget *window)
{
    // Pending layouts go first, then the remaining events. grab() then renders the window into a
    // pixmap at once, so the drawing cost falls inside the measured step even when no screen shows
    // it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    window->grab();
}

// Built once and shared by all benchmarks, so creating the 10,000 deliverables is never timed. It
// holds a widget and therefore needs a living QApplication.
struct World {
    std::shared_ptr<ProjectController> controller;
    std::unique_ptr<MainWindow> window;
    Task task = bigTask();
    Task smallTask = bigTask(0);

    World()
    {
        ServiceLocator::instance().put(std::make_shared<Platform>(), true);
        auto profile = ServiceLocator::instance().findOrCreate<ProfileController>();
        profile->showUser(User::fromMap({{u"name"_s, u"Mia"_s}, {u"uid"_s, u"me"_s}}));
        controller = ServiceLocator::instance().findOrCreate<ProjectController>();
        window = std::make_unique<MainWindow>();
        window->resize(1920, 1080);
        window->show();
        // Draws the first frame here, so the window's initial layout and painting are not charged
        // to the first benchmark.
        drawFrame(window.get());
    }
};

// Points at the World on main()'s stack, because benchmark functions receive nothing but their
// state. Valid only while the benchmarks run.
World *world = nullptr;

void closeDialog(EditTaskPopup *dialog)
{
    dialog->dismiss();
    // Outside a running event loop processEvents() does not carry out deleteLater() requests, so
    // they are delivered explicitly; otherwise closed dialogs could pile up and weigh on later
    // iterations.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Runs step and draws the next frame; adds its wall and UI-thread time to f.
template<typename Step>
void timeToFrame(benchmark::State &state, Figure &f, Step step)
{
    QElapsedTimer timer;
    timer.start();
    const double cpu = threadCpuMs();
    step();
    drawFrame(world->window.get());
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    f.cpu += threadCpuMs() - cpu;
    f.wall += ms;
    ++f.runs;
    // UseManualTime() takes this value in seconds: 12 ms is passed as 0.012.
    state.SetIterationTime(ms / 1000.0);
}

void openEditDialog(benchmark::State &state, const char *name, const Task &task)
{
    Figure &f = figures[name];
    for (auto _ : state) {
        EditTaskPopup *dialog = nullptr;
        timeToFrame(state, f, [&] { dialog = editTaskPopUp(world->controller, task); });
        if (dialog->parts().deliverables->entries().size() != task.deliverables.size())
            state.SkipWithError("the dialog lost deliverables");
        // Closing lies outside timeToFrame(), so tearing down the dialog enters no figure.
        closeDialog(dialog);
    }
}

void OpenEditDialog10k(benchmark::State &state)
{
    openEditDialog(state, "OpenEditDialog10k", world->task);
}
BENCHMARK(OpenEditDialog10k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void OpenEditDialog0(benchmark::State &state)
{
    openEditDialog(state, "OpenEditDialog0", world->smallTask);
}
BENCHMARK(OpenEditDialog0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void RemoveDeliverable10k(benchmark::State &state)
{
    // One dialog serves all iterations, and its opening frame is drawn before timing starts. The
    // list shrinks as it goes, from 10,000 entries to 9,950 after 50 removals.
    EditTaskPopup *dialog = editTaskPopUp(world->controller, world->task);
    drawFrame(world->window.get());
    DeliverableListModel *model = dialog->parts().deliverables->model();
    Figure &f = figures["RemoveDeliverable10k"];
    for (auto _ : state)
        timeToFrame(state, f, [&] { model->removeEntry(0); });
    closeDialog(dialog);
}
BENCHMARK(RemoveDeliverable10k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

int main(int argc, char **argv)
{
    // Must precede the QApplication, which picks its platform plugin on construction. A value
    // already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    loadFonts();
    benchmark::Initialize(&argc, argv);
    {
        // The inner scope destroys the window while the application still exists and before the
        // service locator is reset.
        World w;
        world = &w;
        benchmark::RunSpecifiedBenchmarks();
        world = nullptr;
    }
    std::printf("\n");
    std::printf("goal: under one frame (16 ms)\n");
    for (const auto &[name, f] : figures) {
        // An entry appears as soon as its benchmark function starts, so one without a finished
        // iteration is skipped rather than divided by zero.
        if (f.runs == 0)
            continue;
        const double cpu = f.cpu / f.runs;
        const double wall = f.wall / f.runs;
        std::printf("%-24s mean UI-thread CPU %7.2f ms %-6s  mean wall %7.2f ms %s\n", name.c_str(), cpu,
                    cpu < 16 ? "met" : "MISSED", wall, wall < 16 ? "met" : "MISSED");
    }
    double load[3] = {0, 0, 0};
    // getloadavg() returns the number of samples it filled in, or -1 on failure; load[0] is the
    // one-minute average.
    if (getloadavg(load, 3) > 0)
        std::printf("load average during the run: %.1f\n", load[0]);
    ServiceLocator::instance().reset();
    benchmark::Shutdown();
    return 0;
}

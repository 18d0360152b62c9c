// The edit-task dialog of a task with 10,000 deliverables.
//
//   OpenEditDialog10k      building and opening the dialog to its first drawn frame
//                          (goal < 16 ms)
//   RemoveDeliverable10k   removing one deliverable from its list, to the next drawn
//                          frame (goal < 16 ms)
//
// The mean figures are printed after the run against the goal.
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
#include <map>
#include <memory>
#include <string>

using namespace velmo;
using namespace Qt::StringLiterals;

namespace {

constexpr int kDeliverables = 10000;

Task bigTask()
{
    Task t;
    t.taskID = u"t1"_s;
    t.taskTitle = u"Lens"_s;
    t.phase = u"Optical Design"_s;
    t.status = TaskStatus::Todo;
    t.startDate = u"2030/1/2"_s;
    t.endDate = u"2030/2/3"_s;
    for (int i = 0; i < kDeliverables; ++i) {
        t.deliverables.append(QVariantMap{{u"urlDownload"_s, u"file:///d/%1/drawing-%1.pdf"_s.arg(i)},
                                          {u"filename"_s, u"drawing-%1.pdf"_s.arg(i)}});
    }
    return t;
}

// Lays out and draws everything pending, as the next frame would.
void drawFrame(QWidget *window)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    window->grab();
}

struct World {
    std::shared_ptr<ProjectController> controller;
    std::unique_ptr<MainWindow> window;
    Task task = bigTask();

    World()
    {
        ServiceLocator::instance().put(std::make_shared<Platform>(), true);
        auto profile = ServiceLocator::instance().findOrCreate<ProfileController>();
        profile->currentUser = User::fromMap({{u"name"_s, u"Mia"_s}, {u"uid"_s, u"me"_s}});
        controller = ServiceLocator::instance().findOrCreate<ProjectController>();
        window = std::make_unique<MainWindow>();
        window->resize(1920, 1080);
        window->show();
        drawFrame(window.get());
    }
};

World *world = nullptr;
std::map<std::string, double> meanMs;

void closeDialog(EditTaskPopup *dialog)
{
    dialog->dismiss();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void OpenEditDialog10k(benchmark::State &state)
{
    double total = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        EditTaskPopup *dialog = editTaskPopUp(world->controller, world->task);
        drawFrame(world->window.get());
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        total += ms;
        state.SetIterationTime(ms / 1000.0);
        state.PauseTiming();
        if (dialog->parts().deliverables->entries().size() != kDeliverables)
            state.SkipWithError("the dialog lost deliverables");
        closeDialog(dialog);
        state.ResumeTiming();
    }
    meanMs[state.name()] = total / double(state.iterations());
}
BENCHMARK(OpenEditDialog10k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void RemoveDeliverable10k(benchmark::State &state)
{
    EditTaskPopup *dialog = editTaskPopUp(world->controller, world->task);
    drawFrame(world->window.get());
    DeliverableListModel *model = dialog->parts().deliverables->model();
    double total = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        model->removeEntry(0);
        drawFrame(world->window.get());
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        total += ms;
        state.SetIterationTime(ms / 1000.0);
    }
    meanMs[state.name()] = total / double(state.iterations());
    closeDialog(dialog);
}
BENCHMARK(RemoveDeliverable10k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    loadFonts();
    benchmark::Initialize(&argc, argv);
    {
        World w;
        world = &w;
        benchmark::RunSpecifiedBenchmarks();
        world = nullptr;
    }
    std::printf("\n");
    for (const auto &[name, ms] : meanMs)
        std::printf("%-40s mean %7.2f ms  (goal < 16 ms) %s\n", name.c_str(), ms, ms < 16 ? "met" : "MISSED");
    ServiceLocator::instance().reset();
    benchmark::Shutdown();
    return 0;
}

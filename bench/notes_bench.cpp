// The notes section at scale: a project of 5,000 notes, a fifth of them file notes
// with 1 to 4 files each, on the real SQLite store.
//
//   OpenNotes / RawRead   opening the notes to the first drawn list, against the
//                         plain ordered read of the same documents (goal <= 2x)
//   SearchKeystroke       the UI-thread time of one keystroke in the search field:
//                         the filtering, the list's relayout and one repaint
//                         (goal < 16 ms)
//   ScrollPage            one page of scrolling; the notes laid out and the widgets
//                         made while scrolling through the whole list are counted
//
// The ratio, the keystroke figures, the scrolling counts and the resident memory
// (VmRSS with the list open and VmHWM, goal < 150 MB) are printed after the run.
#include "bench_support.h"

#include "controllers/notes_controller.h"
#include "controllers/profile_controller.h"
#include "controllers/project_controller.h"
#include "kit/fonts.h"
#include "models/comment.h"
#include "notes/notes_list_model.h"
#include "notes/notes_list_view.h"
#include "notes/notes_search_row.h"
#include "notes/notes_section.h"
#include "state/platform.h"
#include "state/service_locator.h"
#include "store/sqlite_database.h"
#include "store/sqlite_document_store.h"
#include "values/paths.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>

using namespace velmo;
using namespace velmo::bench;
using namespace Qt::StringLiterals;

namespace {

const QString kOwner = u"owner"_s;
const QString kDepartment = u"dep"_s;
const QString kProject = u"proj"_s;
constexpr int kNotes = 5000;

QVariantMap noteDoc(int i)
{
    static const QStringList words =
        u"lens prism mirror focus bench polish coat grind align measure review drawing sample order"_s.split(u' ');
    QString text;
    for (int k = 0; k < 3 + i % 30; ++k)
        text += words.at((i * 7 + k * 3) % words.size()) + u' ';
    Comment c;
    c.comment = u"Note %1: "_s.arg(i) + text.trimmed();
    c.username = i % 2 ? u"Mia"_s : u"Yuri"_s;
    c.createdAt = QDateTime(QDate(2030, 1, 1), QTime(8, 0)).addSecs(qint64(i) * 600);
    if (i % 5 == 0) {
        static const QStringList endings{u"pdf"_s, u"png"_s, u"docx"_s, u"mp4"_s, u"zip"_s, u"csv"_s};
        QVariantMap files;
        for (int f = 0; f < 1 + i % 4; ++f) {
            const QString name = u"file%1-%2.%3"_s.arg(i).arg(f).arg(endings.at((i + f) % endings.size()));
            files.insert(name, u"file:///nowhere/files/x%1/%2"_s.arg(i).arg(name));
        }
        c.type = u"file"_s;
        c.fileNameAndDownloadUrl = files;
    } else {
        c.type = u"text"_s;
        c.fileNameAndDownloadUrl = std::nullopt;
    }
    return c.toJson();
}

double clockMs(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

struct Stopwatch {
    QElapsedTimer wall;
    double thread = clockMs(CLOCK_THREAD_CPUTIME_ID);
    double process = clockMs(CLOCK_PROCESS_CPUTIME_ID);
    Stopwatch() { wall.start(); }
};

struct Figure {
    std::vector<double> wall;
    std::vector<double> thread;
    std::vector<double> process;
};
std::map<std::string, Figure> figures;

double record(const std::string &name, const Stopwatch &sw)
{
    Figure &f = figures[name];
    const double wall = sw.wall.nsecsElapsed() / 1e6;
    f.wall.push_back(wall);
    f.thread.push_back(clockMs(CLOCK_THREAD_CPUTIME_ID) - sw.thread);
    f.process.push_back(clockMs(CLOCK_PROCESS_CPUTIME_ID) - sw.process);
    return wall / 1e3;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double statusMb(const char *key)
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

// The store, the controllers and (when open) the notes section in a window of the
// notes column's size at 1920 px.
struct World {
    QTemporaryDir dir;
    std::shared_ptr<SqliteDatabase> database;
    std::shared_ptr<SqliteDocumentStore> store;
    std::shared_ptr<ProfileController> profile;
    std::shared_ptr<ProjectController> projects;
    std::shared_ptr<NotesController> notes;
    std::unique_ptr<QWidget> window;
    NotesSection *section = nullptr;

    World()
    {
        database = run(SqliteDatabase::open(dir.filePath(u"velmo.db"_s)));
        store = std::make_shared<SqliteDocumentStore>(database);
        auto platform = std::make_shared<Platform>();
        platform->store = store;
        ServiceLocator::instance().put(platform, true);
        profile = ServiceLocator::instance().findOrCreate<ProfileController>();
        profile->showUser(User::fromMap({{u"name"_s, u"Mia"_s}, {u"uid"_s, kOwner}}));
        projects = ServiceLocator::instance().findOrCreate<ProjectController>();
        projects->pointAt(kDepartment, kProject, kOwner);
        notes = std::make_shared<NotesController>(projects, profile);
        const CollectionPath comments = paths::comments(kOwner, kDepartment, kProject);
        for (int i = 0; i < kNotes; ++i)
            store->add(comments, noteDoc(i));
        // The store answers in order: the last write finishing means all have.
        run(store->replace(paths::project(kOwner, kDepartment, kProject), {{u"projectId"_s, kProject}}));
    }

    void open()
    {
        window = std::make_unique<QWidget>();
        window->resize(530, 1000);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        section = new NotesSection(notes, profile, window.get());
        layout->addWidget(section);
        window->show();
    }
    void close()
    {
        window.reset();
        section = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // What the event loop does after a change: pending layouts, then the repaint.
    static void draw()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    int widgetCount() const { return int(window->findChildren<QWidget *>().size()); }
};

World *world = nullptr;

void RawRead(benchmark::State &state)
{
    for (auto _ : state) {
        Stopwatch sw;
        const DocumentList docs =
            run(world->store->query(paths::comments(kOwner, kDepartment, kProject), u"createdAt"_s, SortOrder::Ascending));
        benchmark::DoNotOptimize(docs.size());
        state.SetIterationTime(record("RawRead", sw));
    }
}
BENCHMARK(RawRead)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void OpenNotes(benchmark::State &state)
{
    for (auto _ : state) {
        Stopwatch sw;
        world->open();
        run(world->notes->getProjectComments());
        World::draw();
        state.SetIterationTime(record("OpenNotes", sw));
        if (world->notes->comments().size() != kNotes)
            state.SkipWithError("not every note was loaded");
        world->close();
    }
}
BENCHMARK(OpenNotes)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void SearchKeystroke(benchmark::State &state)
{
    world->open();
    run(world->notes->getProjectComments());
    World::draw();
    QLineEdit *field = world->section->searchRow()->field();
    const QString typed = u"prism fo"_s;
    int at = 0;
    for (auto _ : state) {
        // Type the text one key at a time, then empty the field and start over.
        const QString next = at < typed.size() ? typed.left(at + 1) : QString();
        at = at < typed.size() ? at + 1 : 0;
        Stopwatch sw;
        field->setText(next);
        World::draw();
        state.SetIterationTime(record("SearchKeystroke", sw));
    }
    field->clear();
    World::draw();
    world->close();
}
BENCHMARK(SearchKeystroke)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

struct ScrollCounts {
    int widgetsBefore = 0;
    int widgetsMax = 0;
    int pages = 0;
    int rowsOnScreenMax = 0;
} scrollCounts;

void ScrollPage(benchmark::State &state)
{
    world->open();
    run(world->notes->getProjectComments());
    World::draw();
    NotesListView *list = world->section->list();
    QScrollBar *bar = list->verticalScrollBar();
    bar->setValue(0);
    World::draw();
    scrollCounts.widgetsBefore = world->widgetCount();
    for (auto _ : state) {
        if (bar->value() >= bar->maximum())
            bar->setValue(0);
        Stopwatch sw;
        bar->setValue(bar->value() + list->viewport()->height());
        World::draw();
        state.SetIterationTime(record("ScrollPage", sw));
        scrollCounts.widgetsMax = std::max(scrollCounts.widgetsMax, world->widgetCount());
        const QModelIndex top = list->indexAt(QPoint(10, 0));
        const QModelIndex bottom = list->indexAt(QPoint(10, list->viewport()->height() - 1));
        if (top.isValid() && bottom.isValid())
            scrollCounts.rowsOnScreenMax = std::max(scrollCounts.rowsOnScreenMax, bottom.row() - top.row() + 1);
        ++scrollCounts.pages;
    }
    world->close();
}
BENCHMARK(ScrollPage)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void printRatio()
{
    const Figure &open = figures["OpenNotes"];
    const Figure &raw = figures["RawRead"];
    if (open.wall.empty() || raw.wall.empty())
        return;
    std::printf("open to the first drawn notes list, against the raw read (goal <= 2.0x), medians of %zu and %zu\n",
                open.wall.size(), raw.wall.size());
    auto line = [](const char *what, double a, double b) {
        std::printf("    %-18s %8.2f ms / %8.2f ms = %5.2fx  %s\n", what, a, b, a / b, a / b <= 2.0 ? "met" : "MISSED");
    };
    line("wall", median(open.wall), median(raw.wall));
    line("process CPU", median(open.process), median(raw.process));
    std::printf("    opening's UI-thread CPU %.2f ms (the raw read runs on the store's worker)\n", median(open.thread));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    loadFonts();
    benchmark::Initialize(&argc, argv);
    World w;
    world = &w;
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\n");
    printRatio();
    if (!figures["SearchKeystroke"].thread.empty()) {
        const Figure &f = figures["SearchKeystroke"];
        const double ui = median(f.thread);
        std::printf("one keystroke in the search field (goal < 16 ms), median of %zu\n", f.thread.size());
        std::printf("    UI-thread CPU %7.2f ms  %s\n    wall          %7.2f ms\n", ui, ui < 16 ? "met" : "MISSED",
                    median(f.wall));
    }
    if (scrollCounts.pages > 0) {
        std::printf("scrolling %d pages: widgets in the section %d before, at most %d while scrolling; "
                    "at most %d notes on screen\n",
                    scrollCounts.pages, scrollCounts.widgetsBefore, scrollCounts.widgetsMax,
                    scrollCounts.rowsOnScreenMax);
        std::printf("    one page: UI-thread CPU %.2f ms (median)\n", median(figures["ScrollPage"].thread));
    }
    world->open();
    run(world->notes->getProjectComments());
    World::draw();
    std::printf("resident memory with the 5,000-note list open: VmRSS %.1f MB, peak VmHWM %.1f MB (goal < 150 MB)\n",
                statusMb("VmRSS:"), statusMb("VmHWM:"));
    world->close();
    world = nullptr;
    ServiceLocator::instance().reset();
    benchmark::Shutdown();
    return 0;
}

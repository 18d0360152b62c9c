// The board's store work against SQLite itself: a project of N tasks (--tasks=N,
// 5,000 unless given; 40 % to do, 30 % in progress, 30 % completed), 50 members
// and N notes (a fifth of them file notes) on the real SQLite store, next to
// baselines written on the sqlite3 C API that read and write the same rows with
// the same transactions. Widgets are left out (the board's drawing is measured by
// board_bench): this is what the store and the controllers add.
//
//   RawRead      sqlite3: the project's task rows, id and bytes copied out, in
//                one read transaction
//   ListTasks    the store's typed listing of the same rows into Task records
//                (goal <= 3x RawRead)
//   LoadBoard    the board's load: getProjectTasks listing the tasks and filling
//                the three lists the board draws (goal <= 4x RawRead)
//   RawRmw50     sqlite3: 50 read-modify-writes of the moved task's "status", one
//                per member's copy, in one transaction (the status text replaced
//                in the row's bytes)
//   MoveFanOut   a move on the board until its 50 member writes are stored
//                (goal <= 2x RawRmw50)
//   RawReadNotes / ListNotes   the same for the project's notes: the raw read of
//                the rows, and the typed listing ordered by "createdAt" that the
//                notes load (goal <= 2x)
//
// Every benchmark runs 5 repetitions; after the run each goal is printed with the
// medians of every sample (wall clock and the process's CPU time, which a busy
// machine disturbs less), its verdict, the resident memory with the lists loaded
// (VmRSS; VmHWM for the whole run, goal < 150 MB) and the load average.
#include "bench_support.h"
#include "support/project_seed.h"
#include "task_docs.h"

#include "controllers/auth_controller.h"
#include "controllers/profile_controller.h"
#include "controllers/project_controller.h"
#include "models/comment.h"
#include "models/task.h"
#include "state/platform.h"
#include "state/service_locator.h"
#include "store/sqlite_database.h"
#include "store/sqlite_document_store.h"
#include "store/typed_listing.h"
#include "values/paths.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <malloc.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace velmo;
using namespace Qt::StringLiterals;

namespace {

const QString kOwner = u"owner"_s;
const QString kDepartment = u"dep"_s;
const QString kProject = u"proj"_s;
constexpr int kMembers = 50;

int taskCount = 5000;
int todoCount() { return taskCount * 2 / 5; }
int inProgressCount() { return taskCount * 3 / 10; }
int completedCount() { return taskCount - todoCount() - inProgressCount(); }

using velmo::bench::run;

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

using velmo::bench::taskDoc;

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
    // Stored out of id order, so that the ordered listing has sorting to do.
    c.createdAt = QDateTime(QDate(2030, 1, 1), QTime(8, 0), Qt::UTC).addSecs(qint64((i * 7919) % taskCount) * 600);
    c.type = u"text"_s;
    if (i % 5 == 0) {
        QVariantMap files;
        for (int f = 0; f < 1 + i % 4; ++f)
            files.insert(u"file%1-%2.pdf"_s.arg(i).arg(f), u"file:///nowhere/files/x%1/%2.pdf"_s.arg(i).arg(f));
        c.type = u"file"_s;
        c.fileNameAndDownloadUrl = files;
    }
    return c.toJson();
}

void check(sqlite3 *db, int rc)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(sqlite3_errmsg(db));
}

// The baselines' own connection to the store's file, with the store's pragmas.
struct RawConnection {
    explicit RawConnection(const QString &path)
    {
        check(db, sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                                  nullptr));
        check(db, sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;",
                               nullptr, nullptr, nullptr));
        check(db, sqlite3_prepare_v2(db, "SELECT id, data FROM documents WHERE collection = ?1 ORDER BY id", -1,
                                     &list, nullptr));
        check(db, sqlite3_prepare_v2(db, "SELECT data FROM documents WHERE collection = ?1 AND id = ?2", -1, &select,
                                     nullptr));
        check(db, sqlite3_prepare_v2(db, "UPDATE documents SET data = ?3 WHERE collection = ?1 AND id = ?2", -1,
                                     &update, nullptr));
    }
    ~RawConnection()
    {
        sqlite3_finalize(list);
        sqlite3_finalize(select);
        sqlite3_finalize(update);
        sqlite3_close_v2(db);
    }
    RawConnection(const RawConnection &) = delete;
    RawConnection &operator=(const RawConnection &) = delete;

    sqlite3 *db = nullptr;
    sqlite3_stmt *list = nullptr;
    sqlite3_stmt *select = nullptr;
    sqlite3_stmt *update = nullptr;
};

CollectionPath projectTasks() { return paths::tasks(kOwner, kDepartment, kProject); }
CollectionPath projectNotes() { return paths::comments(kOwner, kDepartment, kProject); }

// The store, the controllers and the raw connection.
struct World {
    QTemporaryDir dir;
    std::shared_ptr<SqliteDatabase> database;
    std::shared_ptr<SqliteDocumentStore> store;
    std::shared_ptr<ProjectController> controller;
    std::unique_ptr<RawConnection> raw;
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

        const CollectionPath tasks = paths::tasks(kOwner, kDepartment, kProject);
        for (int i = 0; i < taskCount; ++i) {
            const QString status = i < todoCount()                       ? u"todo"_s
                                   : i < todoCount() + inProgressCount() ? u"inProgress"_s
                                                                         : u"completed"_s;
            const QVariantMap doc = taskDoc(i, status);
            store->replace(tasks.document(doc.value(u"taskID"_s).toString()), doc);
            QCoro::Task<> note =
                store->replace(projectNotes().document(u"note%1"_s.arg(i, 7, 10, QLatin1Char('0'))), noteDoc(i));
            // Writes go in order: waiting for every thousandth keeps the burst small.
            if (i % 1000 == 999)
                run(std::move(note));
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
        run(store->replace(tasks.document(u"zzzz"_s), taskDoc(9999, u"x"_s)));
        run(store->remove(tasks.document(u"zzzz"_s)));
        test::seedMembers(*controller, *store, members);
        raw = std::make_unique<RawConnection>(dir.filePath(u"velmo.db"_s));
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
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Every sample of one benchmark: wall time and the process's CPU time (all threads).
struct Samples {
    std::vector<double> wall;
    std::vector<double> cpu;
};
std::map<std::string, Samples> samples;

struct Stopwatch {
    QElapsedTimer wall;
    double cpu = clockMs(CLOCK_PROCESS_CPUTIME_ID);
    Stopwatch() { wall.start(); }

    // Records the sample and returns its wall time in seconds.
    double record(const std::string &name) const
    {
        const double ms = double(wall.nsecsElapsed()) / 1e6;
        samples[name].wall.push_back(ms);
        samples[name].cpu.push_back(clockMs(CLOCK_PROCESS_CPUTIME_ID) - cpu);
        return ms / 1e3;
    }
};

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}


// ----- baselines on the sqlite3 C API -----

struct RawRow {
    QString id;
    QByteArray data;
};

std::vector<RawRow> rawRead(const CollectionPath &of)
{
    RawConnection &raw = *world->raw;
    const QByteArray collection = of.toString().toUtf8();
    std::vector<RawRow> rows;
    check(raw.db, sqlite3_exec(raw.db, "BEGIN", nullptr, nullptr, nullptr));
    sqlite3_bind_text(raw.list, 1, collection.constData(), int(collection.size()), SQLITE_STATIC);
    while (sqlite3_step(raw.list) == SQLITE_ROW) {
        const auto *id = reinterpret_cast<const char *>(sqlite3_column_text(raw.list, 0));
        const auto *data = static_cast<const char *>(sqlite3_column_blob(raw.list, 1));
        rows.push_back({QString::fromUtf8(id, sqlite3_column_bytes(raw.list, 0)),
                        QByteArray(data, sqlite3_column_bytes(raw.list, 1))});
    }
    sqlite3_reset(raw.list);
    check(raw.db, sqlite3_exec(raw.db, "COMMIT", nullptr, nullptr, nullptr));
    return rows;
}

void RawRead(benchmark::State &state)
{
    for (auto _ : state) {
        const Stopwatch sw;
        const std::vector<RawRow> rows = rawRead(projectTasks());
        state.SetIterationTime(sw.record("RawRead"));
        if (int(rows.size()) != taskCount)
            state.SkipWithError("the raw read missed rows");
    }
}

void RawReadNotes(benchmark::State &state)
{
    for (auto _ : state) {
        const Stopwatch sw;
        const std::vector<RawRow> rows = rawRead(projectNotes());
        state.SetIterationTime(sw.record("RawReadNotes"));
        if (int(rows.size()) != taskCount)
            state.SkipWithError("the raw read missed rows");
    }
}

// The document's bytes with the text after the key "status" replaced: the least a
// C program changing one key of a CBOR document does.
QByteArray withStatus(const QByteArray &doc, const QByteArray &status)
{
    static const QByteArray key = QByteArray(1, char(0x60 | 6)) + "status";
    const qsizetype at = doc.indexOf(key);
    if (at < 0)
        throw std::runtime_error("no status in the document");
    const qsizetype value = at + key.size();
    const int oldLength = static_cast<unsigned char>(doc.at(value)) & 0x1f; // texts shorter than 24 bytes
    QByteArray out = doc.left(value);
    out.append(char(0x60 | status.size()));
    out.append(status);
    out.append(doc.mid(value + 1 + oldLength));
    return out;
}

void rawReadModifyWrite50(const QByteArray &status)
{
    RawConnection &raw = *world->raw;
    const QByteArray id = world->movingId.toUtf8();
    check(raw.db, sqlite3_exec(raw.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr));
    for (int m = 0; m < kMembers; ++m) {
        const QByteArray collection = paths::tasks(memberUid(m), kDepartment, kProject).toString().toUtf8();
        sqlite3_bind_text(raw.select, 1, collection.constData(), int(collection.size()), SQLITE_STATIC);
        sqlite3_bind_text(raw.select, 2, id.constData(), int(id.size()), SQLITE_STATIC);
        if (sqlite3_step(raw.select) != SQLITE_ROW)
            throw std::runtime_error("a member's copy is missing");
        const QByteArray stored(static_cast<const char *>(sqlite3_column_blob(raw.select, 0)),
                                sqlite3_column_bytes(raw.select, 0));
        sqlite3_reset(raw.select);
        const QByteArray changed = withStatus(stored, status);
        sqlite3_bind_text(raw.update, 1, collection.constData(), int(collection.size()), SQLITE_STATIC);
        sqlite3_bind_text(raw.update, 2, id.constData(), int(id.size()), SQLITE_STATIC);
        sqlite3_bind_blob(raw.update, 3, changed.constData(), int(changed.size()), SQLITE_STATIC);
        check(raw.db, sqlite3_step(raw.update));
        sqlite3_reset(raw.update);
    }
    check(raw.db, sqlite3_exec(raw.db, "COMMIT", nullptr, nullptr, nullptr));
}

void RawRmw50(benchmark::State &state)
{
    bool forward = true;
    for (auto _ : state) {
        const Stopwatch sw;
        rawReadModifyWrite50(forward ? "inProgress" : "todo");
        state.SetIterationTime(sw.record("RawRmw50"));
        forward = !forward;
    }
    // Back where the moves expect the task.
    if (!forward)
        rawReadModifyWrite50("todo");
}

// ----- the program -----

void ListTasks(benchmark::State &state)
{
    for (auto _ : state) {
        const Stopwatch sw;
        const QList<Task> tasks = run(listRecords<Task>(world->store, projectTasks(), &Task::fromCbor));
        state.SetIterationTime(sw.record("ListTasks"));
        if (tasks.size() != taskCount)
            state.SkipWithError("the listing missed tasks");
    }
}

// Empties the board's lists the way the program does: by loading a project without tasks.
void emptyLists()
{
    auto &c = *world->controller;
    c.pointAt(kDepartment, u"emptyProject"_s, kOwner);
    run(c.getProjectTasks());
    c.pointAt(kDepartment, kProject, kOwner);
    QCoreApplication::processEvents();
}

void LoadBoard(benchmark::State &state)
{
    for (auto _ : state) {
        emptyLists();
        const Stopwatch sw;
        run(world->controller->getProjectTasks());
        state.SetIterationTime(sw.record("LoadBoard"));
        if (world->controller->todoTasks().size() != todoCount()
            || world->controller->completedTasks().size() != completedCount())
            state.SkipWithError("the board did not load every task");
    }
}

void ListNotes(benchmark::State &state)
{
    for (auto _ : state) {
        const Stopwatch sw;
        const QList<Comment> notes = run(queryRecords<Comment>(world->store, projectNotes(), u"createdAt"_s,
                                                               SortOrder::Ascending, &Comment::fromCbor));
        state.SetIterationTime(sw.record("ListNotes"));
        if (notes.size() != taskCount)
            state.SkipWithError("the listing missed notes");
    }
}

void MoveFanOut(benchmark::State &state)
{
    run(world->controller->getProjectTasks());
    bool forward = true;
    for (auto _ : state) {
        const Stopwatch sw;
        world->controller->moveTask(world->movingId, forward ? TaskStatus::InProgress : TaskStatus::Todo);
        world->settle();
        state.SetIterationTime(sw.record("MoveFanOut"));
        forward = !forward;
    }
    if (!forward) {
        world->controller->moveTask(world->movingId, TaskStatus::Todo);
        world->settle();
    }
}

// Heavy steps repeat less at 50,000 tasks; every benchmark has 5 repetitions.
void registerBenchmarks()
{
    const int heavy = taskCount >= 20000 ? 1 : taskCount >= 2000 ? 3 : 10;
    const auto add = [](const char *name, void (*fn)(benchmark::State &), int iterations) {
        benchmark::RegisterBenchmark(name, fn)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(iterations)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
    };
    add("RawRead", RawRead, heavy * 3);
    add("ListTasks", ListTasks, heavy * 3);
    add("LoadBoard", LoadBoard, heavy * 3);
    add("RawReadNotes", RawReadNotes, heavy * 3);
    add("ListNotes", ListNotes, heavy * 3);
    add("RawRmw50", RawRmw50, 20);
    add("MoveFanOut", MoveFanOut, 20);
}

double statusMb(const char *field)
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

void printGoal(const char *label, const std::string &a, const std::string &b, double goal)
{
    const Samples &x = samples[a];
    const Samples &y = samples[b];
    if (x.wall.empty() || y.wall.empty())
        return;
    std::printf("%s (goal <= %.1fx), medians of %zu and %zu samples\n", label, goal, x.wall.size(), y.wall.size());
    const auto line = [goal](const char *what, double p, double q) {
        const double r = p / q;
        std::printf("    %-12s %9.3f ms / %9.3f ms = %5.2fx  %s\n", what, p, q, r, r <= goal ? "met" : "MISSED");
    };
    line("wall", median(x.wall), median(y.wall));
    line("process CPU", median(x.cpu), median(y.cpu));
}

// Takes --tasks=N out of the arguments before the benchmark library reads them.
int takeTaskCount(int &argc, char **argv)
{
    int tasks = 5000;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--tasks=", 8) == 0) {
            char *end = nullptr;
            const long n = std::strtol(argv[i] + 8, &end, 10);
            if (end == argv[i] + 8 || *end != '\0' || n <= 0 || n > 1000000) {
                std::fprintf(stderr, "--tasks wants a number of tasks from 1 to 1000000, not \"%s\"\n", argv[i] + 8);
                std::exit(2);
            }
            tasks = int(n);
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    argv[argc] = nullptr;
    return tasks;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    taskCount = takeTaskCount(argc, argv);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::printf("%d tasks (%d to do, %d in progress, %d completed), %d members, %d notes\n", taskCount, todoCount(),
                inProgressCount(), completedCount(), kMembers, taskCount);
    World w;
    world = &w;
    {
        registerBenchmarks();
        benchmark::RunSpecifiedBenchmarks();

        std::printf("\n");
        printGoal("typed listing of the tasks, against the raw read", "ListTasks", "RawRead", 3.0);
        printGoal("the board's load (list, fill the three lists), against the raw read", "LoadBoard", "RawRead", 4.0);
        printGoal("move fanned out to 50 members, against 50 raw read-modify-writes in one transaction",
                  "MoveFanOut", "RawRmw50", 2.0);
        printGoal("typed listing of the notes ordered by createdAt, against the raw read", "ListNotes",
                  "RawReadNotes", 2.0);

        // The board's lists as the program holds them, measured on their own: the
        // heap's free space handed back first, so that what the run freed does not count.
        emptyLists();
        malloc_trim(0);
        const double empty = statusMb("VmRSS:");
        run(w.controller->getProjectTasks());
        malloc_trim(0);
        const double loaded = statusMb("VmRSS:");
        const double peak = statusMb("VmHWM:");
        std::printf("resident memory with the %d tasks of the board loaded, no widgets\n", taskCount);
        std::printf("    VmRSS %.1f MB with the lists loaded, %.1f MB with them empty: %.0f bytes per task\n", loaded,
                    empty, (loaded - empty) * 1024 * 1024 / taskCount);
        std::printf("    VmHWM %.1f MB over the whole run (seeding and raw baselines included)\n", peak);
    }
    world = nullptr;
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) > 0)
        std::printf("load average at the end of the run: %.2f %.2f %.2f (1, 5, 15 min)\n", load[0], load[1], load[2]);
    ServiceLocator::instance().reset();
    benchmark::Shutdown();
    return 0;
}

// The embedded document store against raw SQLite doing the same work on the
// same file layout, pragmas and CBOR bytes, measured in one run:
//
//   StoreWrites   10,000 single-document writes. Raw: one prepared upsert per
//                 document, each its own (autocommit) transaction. Store:
//                 replace() of the same documents, (a) all started at once and
//                 then awaited ("burst"), (b) each awaited before the next
//                 ("one_by_one"). Counters: milliseconds and store/raw ratios.
//   StoreListing  a 2,000-document collection. Raw: the ordered select copying
//                 every blob ("raw_ms"), and the same plus decoding each blob
//                 into its QVariantMap ("raw_decode_ms"). Store: list(), and the
//                 typed listing into Task records ("typed_ms"; "ratio_typed"
//                 against raw_ms, goal <= 3x).
//   ListingUiGap  the longest gap between ticks of a 1 ms timer on the calling
//                 (UI) thread while list() of 2,000 documents runs, 20 times in
//                 a row ("max_gap_ms"; goal: no gap over 16 ms), and over the
//                 same stretch with nothing running ("idle_max_gap_ms": what the
//                 machine's scheduler adds on its own). "ui_cpu_ms_per_listing"
//                 is the CPU time the UI thread itself spent per listing
//                 (starting it, taking the result, dropping the previous one,
//                 and the timer ticks), which bounds the gap on an idle machine.
//
// Counters named cpu_ratio_* compare CPU time of the whole process (all
// threads) instead of wall-clock time; they hold steady on a busy machine.
//
// Every benchmark runs 5 repetitions of one iteration; read the medians.
#include "bench_support.h"

#include "models/task.h"
#include "store/sqlite_database.h"
#include "store/sqlite_document_store.h"
#include "store/typed_listing.h"
#include "values/cbor_codec.h"
#include "values/ids.h"
#include "values/paths.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>

#include <ctime>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

using namespace velmo;

namespace {

constexpr int kWrites = 10000;
constexpr int kListed = 2000;
constexpr int kGapListings = 20;

const char *const kUpsert = "INSERT INTO documents (collection, id, data) VALUES (?1, ?2, ?3) "
                            "ON CONFLICT (collection, id) DO UPDATE SET data = excluded.data";
const char *const kSelect = "SELECT id, data FROM documents WHERE collection = ?1 ORDER BY id";

// Wall-clock and CPU time (all threads of the process) of one measured stretch.
// CPU time is far less disturbed by other programs on a busy machine.
struct Spent {
    double wallMs = 0;
    double cpuMs = 0;
};

double cpuMs(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double processCpuMs() { return cpuMs(CLOCK_PROCESS_CPUTIME_ID); }
double threadCpuMs() { return cpuMs(CLOCK_THREAD_CPUTIME_ID); }

class Stopwatch {
public:
    Stopwatch() : m_cpu(processCpuMs()) { m_wall.start(); }
    Spent spent() const { return {m_wall.nsecsElapsed() / 1e6, processCpuMs() - m_cpu}; }

private:
    QElapsedTimer m_wall;
    double m_cpu;
};

using velmo::bench::run;

// A task document as the program writes it.
QVariantMap taskDocument(int i)
{
    const QVariantMap deliverable{{QStringLiteral("urlDownload"), QStringLiteral("file:///data/files/taskDeliverables/"
                                                                                 "Zq81/report-%1.pdf")
                                                                      .arg(i)},
                                  {QStringLiteral("filename"), QStringLiteral("report-%1.pdf").arg(i)}};
    return {{QStringLiteral("taskTitle"), QStringLiteral("Prepare the quarterly report %1").arg(i)},
            {QStringLiteral("phase"), QStringLiteral("Planning")},
            {QStringLiteral("isDeliverableNeededForCompletion"), qint64(1)},
            {QStringLiteral("taskDescription"), QStringLiteral("Collect the figures of every department and "
                                                               "write the summary for the board.")},
            {QStringLiteral("taskID"), QStringLiteral("t%1").arg(i)},
            {QStringLiteral("deliverables"), QVariantList{deliverable}},
            {QStringLiteral("requiredDeliverables"), QVariant()},
            {QStringLiteral("pilot"), QStringLiteral("Ada")},
            {QStringLiteral("copilot"), QStringLiteral("Grace")},
            {QStringLiteral("startDate"), QStringLiteral("2024/3/7")},
            {QStringLiteral("endDate"), QStringLiteral("2024/3/21")},
            {QStringLiteral("status"), QStringLiteral("todo")},
            {QStringLiteral("priorityLevel"), qint64(2)},
            {QStringLiteral("createdAt"), QDateTime::fromMSecsSinceEpoch(1709806272345 + i, Qt::UTC)}};
}

CollectionPath benchTasks() { return paths::tasks(QStringLiteral("u1"), QStringLiteral("d1"), QStringLiteral("p1")); }

struct Workload {
    std::vector<QVariantMap> docs;
    std::vector<QByteArray> bytes;
    std::vector<QString> ids;
    std::vector<QByteArray> idsUtf8;
};

const Workload &workload()
{
    static const Workload w = [] {
        Workload out;
        for (int i = 0; i < kWrites; ++i) {
            out.docs.push_back(taskDocument(i));
            out.bytes.push_back(cbor::encode(out.docs.back()));
            out.ids.push_back(generateId());
            out.idsUtf8.push_back(out.ids.back().toUtf8());
        }
        return out;
    }();
    return w;
}

void checkRc(sqlite3 *db, int rc)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(sqlite3_errmsg(db));
}

// A database file made by the store's own open (same schema), then opened raw
// with the same pragmas.
struct RawDatabase {
    explicit RawDatabase(const QString &path)
    {
        { auto made = run(SqliteDatabase::open(path)); }
        checkRc(db, sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                                    nullptr));
        checkRc(db, sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;",
                                 nullptr, nullptr, nullptr));
    }
    ~RawDatabase() { sqlite3_close_v2(db); }
    sqlite3 *db = nullptr;
};

Spent rawWrites(const QString &path, int count)
{
    RawDatabase raw(path);
    const QByteArray collection = benchTasks().toString().toUtf8();
    const Workload &w = workload();
    const Stopwatch clock;
    sqlite3_stmt *st = nullptr;
    checkRc(raw.db, sqlite3_prepare_v2(raw.db, kUpsert, -1, &st, nullptr));
    for (int i = 0; i < count; ++i) {
        sqlite3_bind_text(st, 1, collection.constData(), int(collection.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 2, w.idsUtf8[i].constData(), int(w.idsUtf8[i].size()), SQLITE_STATIC);
        sqlite3_bind_blob(st, 3, w.bytes[i].constData(), int(w.bytes[i].size()), SQLITE_STATIC);
        checkRc(raw.db, sqlite3_step(st));
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    return clock.spent();
}

QCoro::Task<> awaitAll(std::vector<QCoro::Task<>> running)
{
    for (auto &task : running)
        co_await task;
}

QCoro::Task<> writeOneByOne(std::shared_ptr<DocumentStore> store, int count)
{
    const Workload &w = workload();
    const CollectionPath collection = benchTasks();
    for (int i = 0; i < count; ++i) {
        auto write = store->replace(collection.document(w.ids[i]), w.docs[i]);
        co_await write;
    }
}

std::shared_ptr<SqliteDocumentStore> openStore(const QString &path)
{
    return std::make_shared<SqliteDocumentStore>(run(SqliteDatabase::open(path)));
}

Spent storeBurst(const QString &path, int count)
{
    auto store = openStore(path);
    const Workload &w = workload();
    const CollectionPath collection = benchTasks();
    const Stopwatch clock;
    std::vector<QCoro::Task<>> running;
    running.reserve(count);
    for (int i = 0; i < count; ++i)
        running.push_back(store->replace(collection.document(w.ids[i]), w.docs[i]));
    run(awaitAll(std::move(running)));
    return clock.spent();
}

Spent storeOneByOne(const QString &path, int count)
{
    auto store = openStore(path);
    const Stopwatch clock;
    run(writeOneByOne(store, count));
    return clock.spent();
}

void StoreWrites(benchmark::State &state)
{
    Spent raw, burst, one;
    for (auto _ : state) {
        QTemporaryDir dir;
        raw = rawWrites(dir.filePath(QStringLiteral("raw.db")), kWrites);
        burst = storeBurst(dir.filePath(QStringLiteral("burst.db")), kWrites);
        one = storeOneByOne(dir.filePath(QStringLiteral("one.db")), kWrites);
        state.SetIterationTime(burst.wallMs / 1000.0);
    }
    state.counters["raw_ms"] = raw.wallMs;
    state.counters["burst_ms"] = burst.wallMs;
    state.counters["one_by_one_ms"] = one.wallMs;
    state.counters["ratio_burst"] = burst.wallMs / raw.wallMs;
    state.counters["ratio_one_by_one"] = one.wallMs / raw.wallMs;
    state.counters["cpu_ratio_burst"] = burst.cpuMs / raw.cpuMs;
    state.counters["cpu_ratio_one_by_one"] = one.cpuMs / raw.cpuMs;
}

// A database with kListed documents in the listed collection and as many in another.
QString listingDatabase(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("list.db"));
    auto store = openStore(path);
    const Workload &w = workload();
    const CollectionPath listed = benchTasks();
    const CollectionPath other = paths::tasks(QStringLiteral("u2"), QStringLiteral("d1"), QStringLiteral("p1"));
    std::vector<QCoro::Task<>> running;
    for (int i = 0; i < 2 * kListed; ++i)
        running.push_back(store->replace((i % 2 ? other : listed).document(w.ids[i]), w.docs[i]));
    run(awaitAll(std::move(running)));
    return path;
}

Spent rawListing(sqlite3 *db, bool decode)
{
    const QByteArray collection = benchTasks().toString().toUtf8();
    const Stopwatch clock;
    sqlite3_stmt *st = nullptr;
    checkRc(db, sqlite3_prepare_v2(db, kSelect, -1, &st, nullptr));
    sqlite3_bind_text(st, 1, collection.constData(), int(collection.size()), SQLITE_STATIC);
    std::vector<std::pair<QString, QByteArray>> rows;
    std::vector<QVariantMap> decoded;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const auto *id = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
        const auto *blob = static_cast<const char *>(sqlite3_column_blob(st, 1));
        QByteArray bytes(blob, sqlite3_column_bytes(st, 1));
        if (decode)
            decoded.push_back(cbor::decode(bytes).value_or(QVariantMap()));
        rows.emplace_back(QString::fromUtf8(id, sqlite3_column_bytes(st, 0)), std::move(bytes));
    }
    sqlite3_finalize(st);
    if (int(rows.size()) != kListed)
        throw std::runtime_error("raw listing missed documents");
    benchmark::DoNotOptimize(decoded.data());
    const Spent spent = clock.spent();
    rows.clear();
    decoded.clear();
    return spent;
}

void StoreListing(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = listingDatabase(dir);
    auto store = openStore(path);
    RawDatabase raw(path);
    Spent rawBytes, rawDecoded, listed, typed;
    for (auto _ : state) {
        rawBytes = rawListing(raw.db, false);
        rawDecoded = rawListing(raw.db, true);
        DocumentList docs;
        {
            const Stopwatch clock;
            docs = run(store->list(benchTasks()));
            listed = clock.spent();
        }
        if (docs.size() != kListed)
            state.SkipWithError("the store missed documents");
        {
            const Stopwatch clock;
            const QList<Task> tasks = run(listRecords<Task>(store, benchTasks(), &Task::fromCbor));
            typed = clock.spent();
            if (tasks.size() != kListed)
                state.SkipWithError("the typed listing missed documents");
        }
        state.SetIterationTime(listed.wallMs / 1000.0);
    }
    state.counters["raw_ms"] = rawBytes.wallMs;
    state.counters["raw_decode_ms"] = rawDecoded.wallMs;
    state.counters["store_ms"] = listed.wallMs;
    state.counters["ratio"] = listed.wallMs / rawBytes.wallMs;
    state.counters["ratio_vs_decode"] = listed.wallMs / rawDecoded.wallMs;
    state.counters["cpu_ratio_vs_decode"] = listed.cpuMs / rawDecoded.cpuMs;
    state.counters["typed_ms"] = typed.wallMs;
    state.counters["ratio_typed"] = typed.wallMs / rawBytes.wallMs;
    state.counters["cpu_ratio_typed"] = typed.cpuMs / rawBytes.cpuMs;
}

QCoro::Task<> listRepeatedly(std::shared_ptr<DocumentStore> store, int times)
{
    for (int i = 0; i < times; ++i) {
        auto listing = store->list(benchTasks());
        const DocumentList docs = co_await listing;
        if (docs.size() != kListed)
            throw std::runtime_error("the store missed documents");
    }
}

// Longest gap between ticks of a 1 ms timer while work() runs in the event loop.
template<typename Work>
double longestTickGapMs(Work work)
{
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QElapsedTimer sinceTick;
    qint64 longestNs = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestNs = std::max(longestNs, sinceTick.nsecsElapsed());
        sinceTick.restart();
    });
    sinceTick.start();
    ticker.start();
    work();
    longestNs = std::max(longestNs, sinceTick.nsecsElapsed());
    return longestNs / 1e6;
}

void ListingUiGap(benchmark::State &state)
{
    QTemporaryDir dir;
    auto store = openStore(listingDatabase(dir));
    double listingGap = 0, idleGap = 0, uiCpuPerListing = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const double uiCpuBefore = threadCpuMs();
        listingGap = longestTickGapMs([&] { run(listRepeatedly(store, kGapListings)); });
        uiCpuPerListing = (threadCpuMs() - uiCpuBefore) / kGapListings;
        const qint64 took = clock.elapsed();
        state.SetIterationTime(took / 1000.0);
        // The same stretch with nothing running: what the machine itself adds.
        idleGap = longestTickGapMs([took] {
            QEventLoop idle;
            QTimer::singleShot(int(took), &idle, &QEventLoop::quit);
            idle.exec();
        });
    }
    state.counters["max_gap_ms"] = listingGap;
    state.counters["idle_max_gap_ms"] = idleGap;
    state.counters["ui_cpu_ms_per_listing"] = uiCpuPerListing;
}

} // namespace

BENCHMARK(StoreWrites)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(StoreListing)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(ListingUiGap)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

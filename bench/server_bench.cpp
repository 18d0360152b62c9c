// The team server against raw PostgreSQL doing the same work on the same
// database, measured in one run (needs VELMO_TEST_PG, a libpq connection string
// of a cluster where databases may be created; scripts/pg-test-cluster.sh
// starts one):
//
//   FanOut50     a task moved in the copies of fifty members. Server: fifty
//                update() calls started together on the desktop's remote store
//                (one request, one transaction, each document read, merged and
//                written). Raw: BEGIN, the same fifty documents written with
//                fifty UPDATE statements, COMMIT. Goal: ratio <= 1.5.
//   OpenBoard    a project of 5,000 tasks listed. Server: list() on the remote
//                store, the documents decoded into their maps. Raw: the ordered
//                SELECT of the same rows copying every blob ("raw_ms"), and the
//                same plus decoding each blob ("raw_decode_ms"). Goal: ratio <= 2.
//
// Both go through loopback: the desktop to the server over HTTP, the server and
// the raw client to PostgreSQL over its Unix socket. Every benchmark runs 5
// repetitions of one iteration of several rounds; read the medians.
#include "bench_support.h"

#include "auth/remote_auth_client.h"
#include "pg_connection.h"
#include "server/server_harness.h"
#include "store/remote_document_store.h"
#include "support/test_support.h"
#include "values/cbor_codec.h"
#include "values/paths.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <memory>
#include <vector>

using namespace velmo;

namespace {

constexpr int kMembers = 50;
constexpr int kBoardTasks = 5000;
constexpr int kRounds = 20;

QString memberUid(int i) { return QStringLiteral("m%1").arg(i, 2, 10, QLatin1Char('0')); }
DocumentPath taskOf(const QString &uid) { return paths::tasks(uid, QStringLiteral("d"), QStringLiteral("p")).document(QStringLiteral("t1")); }

// One server, fifty members each holding a copy of project "p" with task "t1",
// and the first member signed in on a desktop; the first member's copy also
// holds a board of 5,000 tasks in "p2".
struct Team {
    Team()
    {
        for (int i = 0; i < kMembers; ++i)
            test::seedAccount(database, memberUid(i), memberUid(i) + QStringLiteral("@example.com"));
        desktop = std::make_unique<test::RemoteDesktop>(server.url());
        test::runTask(desktop->auth->signInWithEmail(memberUid(0) + QStringLiteral("@example.com"), test::kSeededPassword));
        // The lead's own copy first: holding it is what lets the lead write the others'.
        bench::run(desktop->store->replace(paths::project(memberUid(0), QStringLiteral("d"), QStringLiteral("p")), {}));
        std::vector<QCoro::Task<>> writes;
        for (int i = 0; i < kMembers; ++i) {
            writes.push_back(desktop->store->replace(paths::project(memberUid(i), QStringLiteral("d"), QStringLiteral("p")),
                                                     {{QStringLiteral("title"), QStringLiteral("Launch")}}));
            writes.push_back(desktop->store->replace(taskOf(memberUid(i)), task(QStringLiteral("todo"))));
        }
        for (auto &write : writes)
            bench::run(std::move(write));
        for (int from = 0; from < kBoardTasks; from += 500) {
            std::vector<QCoro::Task<QString>> adds;
            for (int i = from; i < from + 500; ++i) {
                QVariantMap t = task(i % 3 == 0 ? QStringLiteral("todo") : QStringLiteral("inProgress"));
                t.insert(QStringLiteral("taskTitle"), QStringLiteral("Task %1").arg(i));
                adds.push_back(desktop->store->add(board(), t));
            }
            for (auto &add : adds)
                bench::run(std::move(add));
        }
    }

    static QVariantMap task(const QString &status)
    {
        return {{QStringLiteral("taskTitle"), QStringLiteral("Plan the launch")},
                {QStringLiteral("phase"), QStringLiteral("Design")},
                {QStringLiteral("taskDescription"), QStringLiteral("Everything the launch needs, step by step.")},
                {QStringLiteral("taskID"), QStringLiteral("t1")},
                {QStringLiteral("deliverables"), QVariantList()},
                {QStringLiteral("requiredDeliverables"), QVariant()},
                {QStringLiteral("pilot"), QStringLiteral("Mia")},
                {QStringLiteral("copilot"), QStringLiteral("")},
                {QStringLiteral("startDate"), QStringLiteral("2026/3/7")},
                {QStringLiteral("endDate"), QStringLiteral("2026/4/1")},
                {QStringLiteral("status"), status},
                {QStringLiteral("priorityLevel"), qint64(2)},
                {QStringLiteral("isDeliverableNeededForCompletion"), qint64(2)}};
    }
    static CollectionPath board() { return paths::tasks(memberUid(0), QStringLiteral("d"), QStringLiteral("p2")); }

    test::TestDatabase database;
    test::ServerProcess server{database};
    std::unique_ptr<test::RemoteDesktop> desktop;
};

// Made by the first benchmark that needs it, ended before the program ends
// (its server process with it).
std::unique_ptr<Team> &sharedTeam()
{
    static std::unique_ptr<Team> shared;
    return shared;
}

Team &team()
{
    if (!sharedTeam())
        sharedTeam() = std::make_unique<Team>();
    return *sharedTeam();
}

double msSince(const QElapsedTimer &clock) { return clock.nsecsElapsed() / 1e6; }

void FanOut50(benchmark::State &state)
{
    Team &t = team();
    server::PgConnection raw(t.database.connectionString().toStdString());
    double serverMs = 0, rawMs = 0;
    for (auto _ : state) {
        serverMs = rawMs = 0;
        for (int round = 0; round < kRounds; ++round) {
            const QString status = round % 2 ? QStringLiteral("todo") : QStringLiteral("inProgress");
            QElapsedTimer clock;
            clock.start();
            std::vector<QCoro::Task<>> updates;
            for (int i = 0; i < kMembers; ++i)
                updates.push_back(t.desktop->store->update(taskOf(memberUid(i)), {{QStringLiteral("status"), status}}));
            for (auto &update : updates)
                bench::run(std::move(update));
            serverMs += msSince(clock);

            const QByteArray bytes = cbor::encode(Team::task(status));
            clock.restart();
            raw.exec("BEGIN");
            for (int i = 0; i < kMembers; ++i) {
                const DocumentPath path = taskOf(memberUid(i));
                raw.exec("UPDATE documents SET data = $3 WHERE collection = $1 AND id = $2",
                         server::PgParams().text(path.parent().toString()).text(path.id()).bytes(bytes));
            }
            raw.exec("COMMIT");
            rawMs += msSince(clock);
        }
        state.SetIterationTime(serverMs / 1000.0);
    }
    state.counters["server_ms_per_move"] = serverMs / kRounds;
    state.counters["raw_ms_per_move"] = rawMs / kRounds;
    state.counters["ratio"] = serverMs / rawMs;
}

void OpenBoard(benchmark::State &state)
{
    Team &t = team();
    server::PgConnection raw(t.database.connectionString().toStdString());
    const QByteArray collection = Team::board().toString().toUtf8();
    double serverMs = 0, rawMs = 0, rawDecodeMs = 0;
    for (auto _ : state) {
        serverMs = rawMs = rawDecodeMs = 0;
        for (int round = 0; round < kRounds / 4; ++round) {
            QElapsedTimer clock;
            clock.start();
            const DocumentList docs = bench::run(t.desktop->store->list(Team::board()));
            serverMs += msSince(clock);
            if (docs.size() != kBoardTasks)
                state.SkipWithError("the server missed documents");

            for (bool decode : {false, true}) {
                clock.restart();
                const server::PgResult rows = raw.exec("SELECT id, data FROM documents WHERE collection = $1 ORDER BY id",
                                                       server::PgParams().text(collection));
                std::vector<std::pair<QString, QByteArray>> copied;
                std::vector<QVariantMap> decoded;
                cbor::TextCache texts;
                for (int r = 0; r < rows.rows(); ++r) {
                    copied.emplace_back(rows.text(r, 0), rows.bytes(r, 1));
                    if (decode)
                        decoded.push_back(cbor::decode(copied.back().second, &texts).value_or(QVariantMap()));
                }
                (decode ? rawDecodeMs : rawMs) += msSince(clock);
            }
        }
        state.SetIterationTime(serverMs / 1000.0);
    }
    const int rounds = kRounds / 4;
    state.counters["server_ms"] = serverMs / rounds;
    state.counters["raw_ms"] = rawMs / rounds;
    state.counters["raw_decode_ms"] = rawDecodeMs / rounds;
    state.counters["ratio"] = serverMs / rawMs;
    state.counters["ratio_vs_decode"] = serverMs / rawDecodeMs;
}

} // namespace

BENCHMARK(FanOut50)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(OpenBoard)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (test::testPostgres().isEmpty()) {
        std::fputs("VELMO_TEST_PG is not set: no PostgreSQL cluster to run the team server on\n", stderr);
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    sharedTeam().reset();
    benchmark::Shutdown();
    return 0;
}

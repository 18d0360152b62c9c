// A thousand desktops following their changes on one server (needs VELMO_TEST_PG,
// a libpq connection string of a cluster where databases may be created):
//
//   1,000 accounts, each with one event stream open on one velmo-server; eight
//   writers send 50 batches a second between them for 30 s, each replacing a
//   task in the tree of one account (spread evenly, so every stream gets some).
//
// It prints the server's resident memory (idle, with the streams open, at the
// end), its CPU time over the writing, its threads, the delay from a write being
// sent to its event arriving (p50, p99), and two verdicts: every stream got
// exactly the events of its own tree, in order (none lost, none twice), and no
// stream got an event of another tree.
//
//   build/release/bench/velmo_bench_events_bench [--clients N] [--rate W] [--seconds S]
#include "pg_connection.h"
#include "server/server_harness.h"
#include "server/sse_reader.h"
#include "values/cbor_codec.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <httplib.h>
#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace velmo;

namespace {

struct Options {
    int clients = 1000;
    int rate = 50;
    int seconds = 30;
};

QString uidOf(int client)
{
    return QStringLiteral("c%1").arg(client, 4, 10, QLatin1Char('0'));
}

QString tokenOf(int client)
{
    // 32 bytes as 64 hex digits, the form the server hands out.
    QByteArray raw(32, '\0');
    const QByteArray number = QByteArray::number(client);
    std::copy(number.begin(), number.end(), raw.begin());
    return QString::fromLatin1(raw.toHex());
}

// Accounts and live sessions straight into the database: signing a thousand
// accounts in would spend minutes hashing passwords, which is not measured here.
void seedSessions(const test::TestDatabase &database, int clients)
{
    server::PgConnection db(database.connectionString().toStdString());
    db.exec("BEGIN");
    for (int i = 0; i < clients; ++i) {
        const QByteArray raw = QByteArray::fromHex(tokenOf(i).toLatin1());
        QByteArray hash(crypto_generichash_BYTES, '\0');
        crypto_generichash(reinterpret_cast<unsigned char *>(hash.data()), std::size_t(hash.size()),
                           reinterpret_cast<const unsigned char *>(raw.constData()), std::size_t(raw.size()), nullptr, 0);
        const QString uid = uidOf(i);
        db.exec("INSERT INTO accounts (uid, email, email_key, provider) VALUES ($1, $2, $2, 'password')",
                server::PgParams().text(uid).text(uid + QStringLiteral("@example.com")));
        db.exec("INSERT INTO sessions (token_hash, uid, expires_at) VALUES ($1, $2, now() + interval '1 day')",
                server::PgParams().bytes(hash).text(uid));
    }
    db.exec("COMMIT");
}

struct ProcessSample {
    qint64 rssKiB = 0;
    int threads = 0;
    double cpuSeconds = 0;
};

ProcessSample sample(qint64 pid)
{
    ProcessSample out;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                out.rssKiB = line.mid(6).trimmed().split(' ').value(0).toLongLong();
            else if (line.startsWith("Threads:"))
                out.threads = line.mid(8).trimmed().toInt();
        }
    }
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray text = stat.readAll();
        // Fields after the command's closing parenthesis; utime and stime are the 12th and 13th of them.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        const double ticks = double(sysconf(_SC_CLK_TCK));
        out.cpuSeconds = (fields.value(11).toDouble() + fields.value(12).toDouble()) / ticks;
    }
    return out;
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2) : QString();
}

// What the writer sent to one client's tree, in order, and when each went out.
struct Sent {
    std::mutex mutex;
    std::vector<std::vector<QString>> paths; // by client
    std::map<QString, qint64> sentAtNs;      // by path
    std::atomic<int> count{0};
    std::atomic<int> failures{0};
};

// Writer `writer` of `writers` sends writes writer, writer + writers, ...: a
// write that takes long does not hold back the ones due after it.
void writeFor(const QUrl &server, const Options &options, Sent &sent, const QElapsedTimer &clock, qint64 startNs,
              int writer, int writers)
{
    httplib::Client client(server.host().toStdString(), server.port());
    client.set_keep_alive(true);
    const int total = options.rate * options.seconds;
    const qint64 spacingNs = 1000000000LL / options.rate;
    for (int k = writer; k < total; k += writers) {
        // Paced by the clock: write k goes out at start + k / rate.
        const qint64 dueNs = startNs + k * spacingNs;
        while (clock.nsecsElapsed() < dueNs)
            std::this_thread::sleep_for(std::chrono::nanoseconds(dueNs - clock.nsecsElapsed()));
        const int target = (k * 7919) % options.clients; // spread over every client
        const QString path = QStringLiteral("users/%1/departments/d/projects/p/tasks/t%2").arg(uidOf(target)).arg(k);
        const QCborMap operation{{QStringLiteral("op"), QStringLiteral("replace")},
                                 {QStringLiteral("path"), path},
                                 {QStringLiteral("data"), cbor::encode({{QStringLiteral("n"), k}})}};
        const QByteArray body = QCborValue(QCborMap{{QStringLiteral("operations"), QCborArray{operation}}}).toCbor();
        {
            std::lock_guard lock(sent.mutex);
            sent.paths[std::size_t(target)].push_back(path);
            sent.sentAtNs[path] = clock.nsecsElapsed();
        }
        const httplib::Headers headers{{"Authorization", "Bearer " + tokenOf(target).toStdString()},
                                       {"X-Velmo-Client", "bench-writer"}};
        const auto answer = client.Post("/v1/documents/batch", headers, body.toStdString(), "application/cbor");
        if (!answer || answer->status != 200)
            ++sent.failures;
        ++sent.count;
    }
}

Options parse(const QStringList &args)
{
    Options options;
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const int value = args.at(i + 1).toInt();
        if (args.at(i) == QLatin1String("--clients"))
            options.clients = std::max(1, value);
        else if (args.at(i) == QLatin1String("--rate"))
            options.rate = std::max(1, value);
        else if (args.at(i) == QLatin1String("--seconds"))
            options.seconds = std::max(1, value);
    }
    return options;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5))];
}

bool processEventsUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    return done();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Options options = parse(app.arguments());
    if (test::testPostgres().isEmpty()) {
        std::fprintf(stderr, "VELMO_TEST_PG is not set (scripts/pg-test-cluster.sh start DIR prints one)\n");
        return 2;
    }
    if (sodium_init() < 0)
        return 2;

    const QString loadAtStart = loadAverage();
    test::TestDatabase database;
    test::ServerProcess server(database, QStringLiteral("[events]\nmaxStreams = %1\n").arg(options.clients + 100));
    if (!server.isListening())
        return 1;
    seedSessions(database, options.clients);
    const ProcessSample idle = sample(server.pid());

    QElapsedTimer clock;
    clock.start();
    Sent sent;
    sent.paths.resize(std::size_t(options.clients));
    // By client: the paths received in order, and anything of another tree.
    std::vector<std::vector<QString>> received(std::size_t(options.clients));
    std::vector<qint64> lastSeq(std::size_t(options.clients), 0);
    int foreign = 0;
    int outOfOrder = 0;
    int eventsReceived = 0;
    std::vector<double> delaysMs;
    std::vector<std::unique_ptr<test::SseReader>> readers;
    readers.reserve(std::size_t(options.clients));
    for (int i = 0; i < options.clients; ++i) {
        auto reader = std::make_unique<test::SseReader>(server.url(), test::SseReader::Options{tokenOf(i), {}, {}});
        const QString prefix = QStringLiteral("users/%1/").arg(uidOf(i));
        reader->onEvent = [&, i, prefix](const test::SseReader::Event &event) {
            if (event.type != QLatin1String("change"))
                return;
            const qint64 nowNs = clock.nsecsElapsed();
            const QString path = event.json().value(QStringLiteral("path")).toString();
            ++eventsReceived;
            if (!path.startsWith(prefix))
                ++foreign;
            if (event.id <= lastSeq[std::size_t(i)])
                ++outOfOrder;
            lastSeq[std::size_t(i)] = event.id;
            received[std::size_t(i)].push_back(path);
            std::lock_guard lock(sent.mutex);
            const auto at = sent.sentAtNs.find(path);
            if (at != sent.sentAtNs.end())
                delaysMs.push_back(double(nowNs - at->second) / 1e6);
        };
        readers.push_back(std::move(reader));
    }
    const bool allOpen = processEventsUntil(
        [&] {
            return std::all_of(readers.begin(), readers.end(), [](const auto &r) { return !r->comments().isEmpty() || r->isClosed(); });
        },
        120000);
    const int refused = int(std::count_if(readers.begin(), readers.end(), [](const auto &r) { return r->status() != 200; }));
    const ProcessSample open = sample(server.pid());
    std::printf("streams open: %d of %d (%d refused or closed) in %.1f s\n", options.clients - refused, options.clients,
                refused, double(clock.elapsed()) / 1000.0);
    if (!allOpen || refused > 0) {
        std::printf("VERDICT streams: FAIL (not every stream opened)\n");
        return 1;
    }

    const qint64 writingStartMs = clock.elapsed();
    constexpr int kWriters = 8;
    std::vector<std::thread> writers;
    const qint64 startNs = clock.nsecsElapsed();
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&, w] { writeFor(server.url(), options, sent, clock, startNs, w, kWriters); });
    const int total = options.rate * options.seconds;
    processEventsUntil([&] { return sent.count.load() == total; }, options.seconds * 1000 * 4);
    for (std::thread &writer : writers)
        writer.join();
    const qint64 writingMs = clock.elapsed() - writingStartMs;
    const ProcessSample written = sample(server.pid());
    // Whatever is still on its way.
    processEventsUntil([&] { return eventsReceived >= total - sent.failures.load() || foreign > 0; }, 60000);

    int lost = 0;
    int extra = 0;
    for (int i = 0; i < options.clients; ++i) {
        // Order is checked by sequence number above; writers run side by side.
        std::vector<QString> want = sent.paths[std::size_t(i)];
        std::vector<QString> got = received[std::size_t(i)];
        std::sort(want.begin(), want.end());
        std::sort(got.begin(), got.end());
        if (got != want) {
            lost += int(std::count_if(want.begin(), want.end(),
                                      [&](const QString &p) { return std::find(got.begin(), got.end(), p) == got.end(); }));
            extra += std::max(0, int(got.size()) - int(want.size()));
        }
    }

    std::printf("load average (1, 5, 15 min): at the start %s, at the end %s\n", qPrintable(loadAtStart),
                qPrintable(loadAverage()));
    std::printf("writes: %d sent over %.1f s (%.1f/s), %d failed\n", total, double(writingMs) / 1000.0,
                double(total) * 1000.0 / double(writingMs), sent.failures.load());
    std::printf("events received: %d\n", eventsReceived);
    std::printf("server resident memory: idle %.1f MiB, %d streams open %.1f MiB (%.1f KiB per stream), after writing %.1f MiB\n",
                double(idle.rssKiB) / 1024.0, options.clients, double(open.rssKiB) / 1024.0,
                double(open.rssKiB - idle.rssKiB) / double(options.clients), double(written.rssKiB) / 1024.0);
    std::printf("server threads: idle %d, streams open %d\n", idle.threads, open.threads);
    std::printf("server CPU while writing: %.2f s over %.1f s (%.1f %% of one core)\n",
                written.cpuSeconds - open.cpuSeconds, double(writingMs) / 1000.0,
                100.0 * (written.cpuSeconds - open.cpuSeconds) / (double(writingMs) / 1000.0));
    std::printf("write sent -> event received: p50 %.1f ms, p99 %.1f ms, max %.1f ms (%zu events)\n",
                percentile(delaysMs, 0.5), percentile(delaysMs, 0.99), percentile(delaysMs, 1.0), delaysMs.size());
    const bool exact = lost == 0 && extra == 0 && outOfOrder == 0 && sent.failures.load() == 0;
    std::printf("VERDICT every client got exactly its own events, in order: %s (lost %d, extra %d, out of order %d)\n",
                exact ? "PASS" : "FAIL", lost, extra, outOfOrder);
    std::printf("VERDICT no event of another tree: %s (%d foreign)\n", foreign == 0 ? "PASS" : "FAIL", foreign);
    readers.clear();
    return exact && foreign == 0 ? 0 : 1;
}

// A bounded load on a team server over loopback, with faults on request.
//
//   velmo_load --pg "<libpq connection string of a cluster>" [--clients 200] [--seconds 60]
//              [--kill-server-at S] [--restart-database-at S --restart-database-command "CMD"]
//              [--server BINARY [--server BINARY ...]] [--set SECTION/KEY=VALUE ...]
//
// For each server binary (the build tree's velmo-server without --server) it
// creates a database of its own, starts the server on it (threads = clients + 16,
// poolSize = 16), and runs the clients, each a member of a team of ten holding a
// copy of its team's project. Each client repeats a mix of what desktops do:
//   45% open the project (read it, list its members, tasks, notes and assets),
//   30% move a task (one batch updating the task in all ten copies),
//   20% post a note (one batch adding it to all ten copies),
//    5% upload a 1 MiB file.
// With --kill-server-at the server is killed with SIGKILL at that second and
// started again at once; with --restart-database-at the command (for example
// "bash scripts/pg-test-cluster.sh restart DIR") restarts PostgreSQL then.
//
// Afterwards it checks the database: every acknowledged note and file is there,
// every task holds the same value in all ten copies (no half-applied batch) and
// that value is one the clients wrote. It prints requests per second, p50 and
// p99 latency, errors outside and inside the fault windows, and exits non-zero
// when a check fails or an error happened outside a fault window.
//
// Given several --server binaries it runs the same load against each in turn,
// one after the other in one run, and ends with a table of their figures side by
// side: before and after a change, measured on the same machine at the same time.
// --set adds a setting to the server's settings file (or replaces one of the
// load's own), for every server alike; the settings are printed.
#include "pg_connection.h"
#include "values/cbor_codec.h"
#include "values/ids.h"

#include <QByteArray>
#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTcpServer>

#include <httplib.h>
#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <numeric>
#include <optional>
#include <random>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

using namespace velmo;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kTeamSize = 10;
constexpr int kTasks = 20;
constexpr int kFileBytes = 1024 * 1024;

struct Options {
    std::string pg;
    int clients = 200;
    int seconds = 60;
    int killServerAt = -1;
    int restartDatabaseAt = -1;
    std::string restartDatabaseCommand;
    std::vector<std::string> servers;
    std::vector<std::pair<std::string, std::string>> settings; // "section/key", value
};

// What one server's run measured.
struct RunFigures {
    std::string server;
    double seconds = 0;
    long requests = 0;
    double perSecond = 0;
    double p50 = 0;
    double p99 = 0;
    int errorsOutside = 0;
    int errorsInside = 0;
    bool passed = false;
};

QString uidOf(int client) { return QStringLiteral("c%1").arg(client, 3, 10, QLatin1Char('0')); }
int teamOf(int client) { return client / kTeamSize; }
QString projectPath(int member, int team)
{
    return QStringLiteral("users/%1/departments/d/projects/p%2").arg(uidOf(member)).arg(team);
}

// The server process, restartable on its port.
class Server {
public:
    Server(QString binary, QString config, int port)
        : m_binary(std::move(binary)), m_config(std::move(config)), m_port(port)
    {
    }
    ~Server() { kill(); }

    bool start()
    {
        m_process = std::make_unique<QProcess>();
        // The server's log goes to a file: a pipe nobody reads would fill up and stop it.
        m_process->setStandardErrorFile(m_config + QStringLiteral(".log"), QIODevice::Append);
        m_process->start(m_binary, {QStringLiteral("--config"), m_config});
        if (!m_process->waitForStarted(10000))
            return false;
        QByteArray out;
        while (!out.contains("listening on")) {
            if (!m_process->waitForReadyRead(30000)) {
                std::fprintf(stderr, "the server did not say it listens; see %s.log\n", qPrintable(m_config));
                return false;
            }
            out += m_process->readAllStandardOutput();
        }
        return true;
    }
    void kill()
    {
        if (m_process && m_process->state() != QProcess::NotRunning) {
            m_process->kill();
            m_process->waitForFinished(10000);
        }
    }
    int port() const { return m_port; }

private:
    QString m_binary;
    QString m_config;
    int m_port;
    std::unique_ptr<QProcess> m_process;
};

struct Ledger {
    std::mutex mutex;
    std::vector<double> latenciesMs;
    struct Failure {
        double from; // seconds since start: when the request left
        double to;   // and when it failed
        std::string what;
    };
    std::vector<Failure> errors;
    long requests = 0;
    std::map<QString, std::set<QString>> notes;         // copy path -> acknowledged note ids
    std::set<QString> files;                            // acknowledged object names
    std::map<QString, std::set<QString>> moveValues;    // task id in team -> every value attempted
};

std::string body(const QCborMap &map) { return map.toCborValue().toCbor().toStdString(); }

QCborMap operation(const char *op, const QString &path, const QVariantMap *data = nullptr)
{
    QCborMap m{{QStringLiteral("op"), QString::fromLatin1(op)}, {QStringLiteral("path"), path}};
    if (data)
        m.insert(QStringLiteral("data"), cbor::encode(*data));
    return m;
}

class LoadClient {
public:
    LoadClient(int id, int port, std::string token, Ledger &ledger, Clock::time_point start)
        : m_id(id), m_client("127.0.0.1", port), m_token(std::move(token)), m_ledger(ledger), m_start(start),
          m_random(std::uint32_t(id) * 7919u + 17u)
    {
        m_client.set_connection_timeout(5, 0);
        m_client.set_read_timeout(30, 0);
        m_client.set_write_timeout(30, 0);
        m_client.set_keep_alive(true);
        m_client.set_tcp_nodelay(true);
    }

    void run(Clock::time_point until)
    {
        while (Clock::now() < until) {
            const int pick = int(m_random() % 100);
            if (pick < 45)
                openProject();
            else if (pick < 75)
                moveTask();
            else if (pick < 95)
                postNote();
            else
                uploadFile();
        }
    }

private:
    // One request; its answer or nothing (recorded as an error).
    std::optional<QCborMap> request(const char *route, const std::string &payload, const char *type = "application/cbor")
    {
        const httplib::Headers headers{{"Authorization", "Bearer " + m_token}};
        const auto began = Clock::now();
        const httplib::Result answer = m_client.Post(route, headers, payload, type);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - began).count();
        const double at = std::chrono::duration<double>(began - m_start).count();
        const double failedAt = std::chrono::duration<double>(Clock::now() - m_start).count();
        std::lock_guard lock(m_ledger.mutex);
        ++m_ledger.requests;
        if (!answer || answer->status != 200) {
            m_ledger.errors.push_back({at, failedAt,
                                       answer ? std::to_string(answer->status) + " " + route
                                              : std::string("no answer: ") + httplib::to_string(answer.error())});
            return std::nullopt;
        }
        m_ledger.latenciesMs.push_back(ms);
        return QCborValue::fromCbor(QByteArray::fromStdString(answer->body)).toMap();
    }

    int member(int i) const { return teamOf(m_id) * kTeamSize + i; }

    void openProject()
    {
        const QString own = projectPath(m_id, teamOf(m_id));
        request("/v1/documents/batch", body({{QStringLiteral("operations"), QCborArray{operation("read", own)}}}));
        for (const char *collection : {"members", "assets", "comments", "tasks"})
            request("/v1/documents/list",
                    body({{QStringLiteral("collection"), own + QLatin1Char('/') + QString::fromLatin1(collection)}}));
    }

    void moveTask()
    {
        const QString task = QStringLiteral("t%1").arg(m_random() % kTasks);
        const QString value = QStringLiteral("%1-%2").arg(uidOf(m_id)).arg(++m_sequence);
        const QVariantMap change{{QStringLiteral("status"), value}};
        QCborArray ops;
        for (int i = 0; i < kTeamSize; ++i)
            ops.append(operation("update", projectPath(member(i), teamOf(m_id)) + QStringLiteral("/tasks/") + task, &change));
        {
            std::lock_guard lock(m_ledger.mutex);
            m_ledger.moveValues[QStringLiteral("p%1/%2").arg(teamOf(m_id)).arg(task)].insert(value);
        }
        request("/v1/documents/batch", body({{QStringLiteral("operations"), ops}}));
    }

    void postNote()
    {
        const QVariantMap note{{QStringLiteral("type"), QStringLiteral("text")},
                               {QStringLiteral("comment"), QStringLiteral("Note %1 from %2").arg(++m_sequence).arg(uidOf(m_id))},
                               {QStringLiteral("username"), uidOf(m_id)}};
        QCborArray ops;
        for (int i = 0; i < kTeamSize; ++i)
            ops.append(operation("add", projectPath(member(i), teamOf(m_id)) + QStringLiteral("/comments"), &note));
        const auto answer = request("/v1/documents/batch", body({{QStringLiteral("operations"), ops}}));
        if (!answer)
            return;
        const QCborArray results = answer->value(QStringLiteral("results")).toArray();
        std::lock_guard lock(m_ledger.mutex);
        for (int i = 0; i < kTeamSize && i < results.size(); ++i)
            m_ledger.notes[projectPath(member(i), teamOf(m_id)) + QStringLiteral("/comments")].insert(
                results.at(i).toMap().value(QStringLiteral("id")).toString());
    }

    void uploadFile()
    {
        static const std::string bytes(kFileBytes, 'v');
        const std::string route = "/v1/files?folder=files&name=" + uidOf(m_id).toStdString() + ".bin";
        const auto answer = request(route.c_str(), bytes, "application/octet-stream");
        if (!answer)
            return;
        std::lock_guard lock(m_ledger.mutex);
        m_ledger.files.insert(answer->value(QStringLiteral("objectName")).toString());
    }

    const int m_id;
    httplib::Client m_client;
    const std::string m_token;
    Ledger &m_ledger;
    const Clock::time_point m_start;
    std::mt19937 m_random;
    int m_sequence = 0;
};

int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Accounts with sessions (their tokens), the teams' project copies and tasks.
std::vector<std::string> seed(server::PgConnection &db, int clients)
{
    std::vector<std::string> tokens;
    db.exec("BEGIN");
    for (int c = 0; c < clients; ++c) {
        const QString uid = uidOf(c);
        db.exec("INSERT INTO accounts (uid, email, email_key, provider) VALUES ($1, $2, $2, 'password')",
                server::PgParams().text(uid).text(uid + QStringLiteral("@example.com")));
        QByteArray token(32, Qt::Uninitialized);
        randombytes_buf(token.data(), 32);
        QByteArray hash(crypto_generichash_BYTES, Qt::Uninitialized);
        crypto_generichash(reinterpret_cast<unsigned char *>(hash.data()), std::size_t(hash.size()),
                           reinterpret_cast<const unsigned char *>(token.constData()), 32, nullptr, 0);
        db.exec("INSERT INTO sessions (token_hash, uid, expires_at) VALUES ($1, $2, now() + interval '1 day')",
                server::PgParams().bytes(hash).text(uid));
        tokens.push_back(token.toHex().toStdString());
        const int team = teamOf(c);
        const auto put = [&db, &uid](const QString &path, const QVariantMap &data) {
            const qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
            db.exec("INSERT INTO documents (collection, id, owner, data) VALUES ($1, $2, $3, $4)",
                    server::PgParams().text(path.left(cut)).text(path.mid(cut + 1)).text(uid).bytes(cbor::encode(data)));
        };
        put(projectPath(c, team), {{QStringLiteral("projectId"), QStringLiteral("p%1").arg(team)}});
        for (int m = 0; m < kTeamSize; ++m)
            put(projectPath(c, team) + QStringLiteral("/members/") + uidOf(team * kTeamSize + m),
                {{QStringLiteral("uid"), uidOf(team * kTeamSize + m)}});
        for (int t = 0; t < kTasks; ++t)
            put(projectPath(c, team) + QStringLiteral("/tasks/t%1").arg(t), {{QStringLiteral("status"), QStringLiteral("todo")}});
    }
    db.exec("COMMIT");
    return tokens;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size())))];
}

// The settings file: the load's own settings, then --set ones over them.
QString settingsText(const Options &options, int port, const std::string &conninfo)
{
    std::map<std::string, std::map<std::string, std::string>> sections;
    sections["server"]["listen"] = "127.0.0.1";
    sections["server"]["port"] = std::to_string(port);
    sections["server"]["threads"] = std::to_string(options.clients + 16);
    sections["database"]["connection"] = "\"" + conninfo + "\"";
    sections["database"]["poolSize"] = "16";
    for (const auto &[key, value] : options.settings) {
        const std::size_t slash = key.find('/');
        sections[key.substr(0, slash)][key.substr(slash + 1)] = value;
    }
    std::string text;
    for (const auto &[section, values] : sections) {
        text += "[" + section + "]\n";
        for (const auto &[key, value] : values)
            text += key + " = " + value + "\n";
    }
    return QString::fromStdString(text);
}

// Faults, each with its window: from the fault until the server answers again.
std::vector<std::pair<double, double>> runFaults(const Options &options, Server &server, Clock::time_point start)
{
    std::vector<std::pair<double, double>> windows;
    const int port = server.port();
    const auto waitHealthy = [port] {
        httplib::Client probe("127.0.0.1", port);
        probe.set_connection_timeout(1, 0);
        for (;;) {
            const auto answer = probe.Get("/health");
            if (answer && answer->status == 200)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50)); // polling a process that is starting
        }
    };
    const auto since = [start] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    std::vector<std::pair<int, std::function<void()>>> faults;
    if (options.killServerAt >= 0)
        faults.emplace_back(options.killServerAt, [&] {
            server.kill();
            if (!server.start())
                std::fprintf(stderr, "the server did not start again\n");
        });
    if (options.restartDatabaseAt >= 0)
        faults.emplace_back(options.restartDatabaseAt, [&] {
            if (std::system(options.restartDatabaseCommand.c_str()) != 0)
                std::fprintf(stderr, "restarting the database failed\n");
        });
    std::sort(faults.begin(), faults.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (auto &[at, fault] : faults) {
        std::this_thread::sleep_until(start + std::chrono::seconds(at));
        const double from = since();
        fault();
        waitHealthy();
        windows.emplace_back(from, since());
    }
    return windows;
}

// What the database holds against what the clients were told; true when it all agrees.
bool checkDatabase(const std::string &conninfo, int clients, Ledger &ledger)
{
    int missingNotes = 0, missingFiles = 0, splitTasks = 0, strangeValues = 0;
    server::PgConnection check(conninfo);
    for (const auto &[collection, ids] : ledger.notes) {
        for (const QString &id : ids) {
            if (check.exec("SELECT 1 FROM documents WHERE collection = $1 AND id = $2",
                           server::PgParams().text(collection).text(id)).rows() == 0)
                ++missingNotes;
        }
    }
    for (const QString &name : ledger.files) {
        const server::PgResult rows = check.exec("SELECT size FROM files WHERE object_name = $1", server::PgParams().text(name));
        if (rows.rows() == 0 || rows.bigint(0, 0) != kFileBytes)
            ++missingFiles;
    }
    for (int team = 0; team < clients / kTeamSize; ++team) {
        for (int t = 0; t < kTasks; ++t) {
            std::set<QString> values;
            for (int m = 0; m < kTeamSize; ++m) {
                const server::PgResult rows = check.exec(
                    "SELECT data FROM documents WHERE collection = $1 AND id = $2",
                    server::PgParams().text(projectPath(team * kTeamSize + m, team) + QStringLiteral("/tasks")).text(QStringLiteral("t%1").arg(t)));
                values.insert(rows.rows() ? cbor::decode(rows.bytes(0, 0)).value_or(QVariantMap()).value(QStringLiteral("status")).toString()
                                          : QStringLiteral("<missing>"));
            }
            if (values.size() != 1)
                ++splitTasks;
            const QString value = *values.begin();
            const auto &attempted = ledger.moveValues[QStringLiteral("p%1/t%2").arg(team).arg(t)];
            if (value != QLatin1String("todo") && !attempted.count(value))
                ++strangeValues;
        }
    }
    std::printf("acknowledged notes %zu copies missing %d; files %zu missing %d; tasks split across copies %d, "
                "holding values nobody wrote %d\n",
                std::accumulate(ledger.notes.begin(), ledger.notes.end(), std::size_t(0),
                                [](std::size_t n, const auto &e) { return n + e.second.size(); }),
                missingNotes, ledger.files.size(), missingFiles, splitTasks, strangeValues);
    return missingNotes == 0 && missingFiles == 0 && splitTasks == 0 && strangeValues == 0;
}

// Errors outside and inside the fault windows (a few of the outside ones printed).
std::pair<int, int> countErrors(const Ledger &ledger, const std::vector<std::pair<double, double>> &windows)
{
    int outside = 0, inside = 0;
    for (const Ledger::Failure &failure : ledger.errors) {
        // In flight during a fault window, or sent during it.
        const bool within = std::any_of(windows.begin(), windows.end(), [&failure](const auto &w) {
            return failure.to >= w.first && failure.from <= w.second;
        });
        (within ? inside : outside) += 1;
        if (!within && outside <= 5)
            std::fprintf(stderr, "error at %.2f-%.2f s: %s\n", failure.from, failure.to, failure.what.c_str());
    }
    return {outside, inside};
}

// The whole load against one server binary, on a database of its own.
std::optional<RunFigures> runLoad(const Options &options, const std::string &binary)
{
    std::printf("== %s\n", binary.c_str());
    std::fflush(stdout);
    const QString database = QStringLiteral("velmo_load_") + generateId().toLower();
    server::PgConnection(options.pg).exec(QStringLiteral("CREATE DATABASE %1").arg(database).toUtf8().constData());
    const std::string conninfo = options.pg + " dbname=" + database.toStdString();
    const int port = freePort();
    const QString config = QStringLiteral("/tmp/%1.conf").arg(database);
    {
        QFile file(config);
        file.open(QIODevice::WriteOnly);
        file.write(settingsText(options, port, conninfo).toUtf8());
    }
    const auto dropDatabase = [&] {
        QFile::remove(config);
        QFile::remove(config + QStringLiteral(".log"));
        server::PgConnection(options.pg).exec(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(database).toUtf8().constData());
    };
    Server server(QString::fromStdString(binary), config, port);
    if (!server.start()) {
        std::fprintf(stderr, "the server did not start\n");
        server.kill();
        dropDatabase();
        return std::nullopt;
    }
    server::PgConnection db(conninfo);
    const std::vector<std::string> tokens = seed(db, options.clients);

    Ledger ledger;
    const auto start = Clock::now();
    const auto until = start + std::chrono::seconds(options.seconds);
    std::vector<std::thread> threads;
    for (int c = 0; c < options.clients; ++c)
        threads.emplace_back([&, c] { LoadClient(c, port, tokens[std::size_t(c)], ledger, start).run(until); });
    const std::vector<std::pair<double, double>> windows = runFaults(options, server, start);
    for (std::thread &t : threads)
        t.join();

    RunFigures figures;
    figures.server = binary;
    figures.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    figures.requests = ledger.requests;
    figures.perSecond = double(ledger.latenciesMs.size()) / figures.seconds;
    figures.p50 = percentile(ledger.latenciesMs, 0.5);
    figures.p99 = percentile(ledger.latenciesMs, 0.99);
    std::tie(figures.errorsOutside, figures.errorsInside) = countErrors(ledger, windows);
    std::printf("clients %d, %.1f s: %ld requests, %.0f requests/s answered, p50 %.1f ms, p99 %.1f ms\n", options.clients,
                figures.seconds, figures.requests, figures.perSecond, figures.p50, figures.p99);
    std::printf("errors outside fault windows: %d; inside: %d (windows:", figures.errorsOutside, figures.errorsInside);
    for (const auto &[from, to] : windows)
        std::printf(" %.1f-%.1f s", from, to);
    std::printf(")\n");
    const bool consistent = checkDatabase(conninfo, options.clients, ledger);
    figures.passed = consistent && figures.errorsOutside == 0;
    std::printf("%s\n", figures.passed ? "PASSED" : "FAILED");
    std::fflush(stdout);

    server.kill();
    dropDatabase();
    return figures;
}

void printComparison(const std::vector<RunFigures> &runs)
{
    std::printf("\n%-10s %-10s %-10s %-10s %-8s %-8s %s\n", "req/s", "p50 ms", "p99 ms", "requests", "errors", "result",
                "server");
    for (const RunFigures &run : runs)
        std::printf("%-10.0f %-10.1f %-10.1f %-10ld %-8d %-8s %s\n", run.perSecond, run.p50, run.p99, run.requests,
                    run.errorsOutside + run.errorsInside, run.passed ? "PASSED" : "FAILED", run.server.c_str());
}

bool parseOptions(int argc, char **argv, Options &options)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const std::string value = argv[i + 1];
        if (key == "--pg") options.pg = value;
        else if (key == "--clients") options.clients = std::stoi(value);
        else if (key == "--seconds") options.seconds = std::stoi(value);
        else if (key == "--kill-server-at") options.killServerAt = std::stoi(value);
        else if (key == "--restart-database-at") options.restartDatabaseAt = std::stoi(value);
        else if (key == "--restart-database-command") options.restartDatabaseCommand = value;
        else if (key == "--server") options.servers.push_back(value);
        else if (key == "--set") {
            const std::size_t equals = value.find('=');
            if (equals == std::string::npos || value.find('/') > equals) {
                std::fprintf(stderr, "--set wants SECTION/KEY=VALUE, not %s\n", value.c_str());
                return false;
            }
            options.settings.emplace_back(value.substr(0, equals), value.substr(equals + 1));
        } else {
            std::fprintf(stderr, "unknown option %s\n", key.c_str());
            return false;
        }
    }
    if (argc % 2 == 0) {
        std::fprintf(stderr, "option %s has no value\n", argv[argc - 1]);
        return false;
    }
    if (options.servers.empty())
        options.servers.push_back(VELMO_SERVER_BINARY);
    return !options.pg.empty() && options.clients >= kTeamSize && options.clients % kTeamSize == 0;
}

} // namespace

int main(int argc, char **argv)
{
    Options options;
    if (!parseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: velmo_load --pg CONNINFO [--clients N (a multiple of 10)] [--seconds S] "
                             "[--server BINARY ...] [--set SECTION/KEY=VALUE ...] ...\n");
        return 2;
    }
    if (sodium_init() < 0)
        return 2;
    std::printf("settings added for every server:");
    for (const auto &[key, value] : options.settings)
        std::printf(" %s=%s", key.c_str(), value.c_str());
    std::printf("%s\n", options.settings.empty() ? " none" : "");

    std::vector<RunFigures> runs;
    bool passed = true;
    for (const std::string &binary : options.servers) {
        const std::optional<RunFigures> figures = runLoad(options, binary);
        passed = passed && figures && figures->passed;
        if (figures)
            runs.push_back(*figures);
    }
    if (options.servers.size() > 1)
        printComparison(runs);
    return passed ? 0 : 1;
}

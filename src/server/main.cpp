/*
 * Starts the server process: reads options and settings, brings up the services, listens, and runs
 * until a signal stops it. The order matters: the crypto library and the database schema are ready
 * before the services are built, the event hub follows the change log before a client can connect,
 * and the routes are installed before the port opens. A failure on the way prints a line and ends
 * with status 1. The services are main's locals and are handed on by reference, so each is
 * declared after what it uses. Housekeeping shares the server's loop and blocking pool with the
 * requests.
 */
#include "account_service.h"
#include "document_service.h"
#include "event_hub.h"
#include "file_service.h"
#include "hashing_gate.h"
#include "http_api.h"
#include "pg_pool.h"
#include "schema.h"
#include "server_config.h"

#include "http/http_server.h"

#include <QDebug>
#include <QString>

#include <boost/asio/signal_set.hpp>

#include <sodium.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace velmo::server;
namespace asio = boost::asio;

namespace {

// Descriptors kept back from the connection limit: the database pool, the
// event dispatcher, the listening socket, logs and libraries.
constexpr rlim_t kReservedDescriptors = 128;
// How often the periodic work runs.
constexpr std::chrono::minutes kHousekeepingPeriod{10};

const char *const kUsage = R"(Usage: velmo-server [--config FILE]

The Velmo team server: documents, files, accounts and sessions for many
desktops, kept in PostgreSQL. Any number of servers can serve one database.

Options:
  --config FILE   settings (INI); see docs/velmo-server.conf.example. Without
                  it the defaults hold: 127.0.0.1 port 8470, database "velmo"
                  through the local socket.
  --help          show this text and stop
  --version       show the version and stop

Settings:
  [server]    listen, port (0 picks a free one), threads, ioThreads, allowPlainHttp
  [tls]       certificate, key (PEM; HTTPS is served when both are given;
              plain HTTP is served on loopback only unless allowPlainHttp = true)
  [database]  connection (libpq connection string), poolSize
  [google]    clientId, tokenInfoUrl, userInfoUrl, timeoutSeconds (Google
              sign-in: only tokens issued to clientId are accepted)
  [limits]    uploadBytes, sessionHours
  [events]    maxStreams, maxStreamsPerUser, keepAliveSeconds,
              sessionCheckSeconds
  [connections] maxTotal, maxPerAddress, headerSeconds, idleSeconds,
              writeSeconds, bodyWindowSeconds, bodyWindowBytes, trustedProxies
  [accounts]  openSignUp (false: nobody may create an account)

Once it listens, the server prints "listening on <address>:<port>" on one line.
SIGINT and SIGTERM stop it.
)";

int fail(const QString &message)
{
    std::fprintf(stderr, "velmo-server: %s\n", message.toLocal8Bit().constData());
    return 1;
}

// Every connection holds a descriptor: the soft limit goes up to the hard one,
// and the connection limit stays below it.
int connectionCeiling(int configured)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return configured;
    if (limit.rlim_cur < limit.rlim_max) {
        // The limit is read again after the attempt, so a raise the system refuses leaves the
        // value that really holds.
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
        ::getrlimit(RLIMIT_NOFILE, &limit);
    }
    if (limit.rlim_cur == RLIM_INFINITY)
        return configured;
    // Above 256 descriptors the reserve is taken off, otherwise half is kept, so the result cannot
    // wrap below zero: 1024 gives 896, 200 gives 100. The two rules meet, with 256 giving 128 and
    // 257 giving 129.
    const rlim_t room = limit.rlim_cur > kReservedDescriptors * 2 ? limit.rlim_cur - kReservedDescriptors : limit.rlim_cur / 2;
    // The configured number is only ever lowered: with room for 896, 10000 becomes 896 and 500
    // stays 500.
    return int(std::min<rlim_t>(rlim_t(configured), room));
}

http::TransportSettings transportSettings(const ServerConfig &config)
{
    http::TransportSettings settings;
    settings.ioThreads = config.ioThreads;
    settings.blockingThreads = config.threads;
    // The queue grows with the workers: 16 threads give 256 places, the same pair as the struct's
    // defaults. headerLimit is not set in this function and keeps its default.
    settings.maxQueued = config.threads * 16;
    settings.maxConnections = connectionCeiling(config.maxConnections);
    settings.maxConnectionsPerAddress = config.maxConnectionsPerAddress;
    settings.headerTimeout = config.headerTimeout;
    settings.idleTimeout = config.idleTimeout;
    settings.writeTimeout = config.writeTimeout;
    settings.bodyWindow = config.bodyWindow;
    settings.bodyWindowBytes = std::uint64_t(config.bodyWindowBytes);
    settings.trustedProxies = config.trustedProxies;
    return settings;
}

// Periodic server work (purges, sweeps): each job runs on the blocking pool,
// one after the other, every kHousekeepingPeriod; a failure is logged and the
// next round tries again.
struct HousekeepingJob {
    const char *name;
    // Called on a pool thread, so what it captures must outlive the loop and bear calls from
    // there.
    std::function<void()> run;
};

// Takes the jobs by value so that they live in the coroutine's frame; a reference would not keep
// them alive across the waits.
asio::awaitable<void> housekeeping(http::BlockingPool &blocking, std::vector<HousekeepingJob> jobs)
{
    asio::steady_timer timer(co_await asio::this_coro::executor);
    while (true) {
        // The wait comes first and is set anew after each round, so the first round runs ten
        // minutes after the start and rounds do not overlap. A round that takes 2 minutes puts 12
        // between two starts.
        timer.expires_after(kHousekeepingPeriod);
        co_await timer.async_wait(asio::use_awaitable);
        for (const HousekeepingJob &job : jobs) {
            // The try stands inside the loop over the jobs, so one failure does not keep the later
            // ones from running.
            try {
                co_await blocking.run([&job] { job.run(); });
            } catch (const std::exception &error) {
                qWarning().noquote() << "housekeeping," << job.name << "failed:" << error.what();
            }
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    QString configPath;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == QLatin1String("--version")) {
            std::printf("velmo-server %s\n", VELMO_VERSION);
            return 0;
        }
        // A final --config without a value does not match and ends in the unknown option error. If
        // the option is repeated, the last one wins.
        if (arg == QLatin1String("--config") && i + 1 < argc) {
            configPath = QString::fromLocal8Bit(argv[++i]);
        } else if (arg.startsWith(QLatin1String("--config="))) {
            configPath = arg.mid(9);
        } else {
            std::fputs(kUsage, stderr);
            return fail(QStringLiteral("unknown option %1").arg(arg));
        }
    }

    ServerConfig config;
    if (!configPath.isEmpty()) {
        if (const auto error = ServerConfig::load(configPath, config))
            return fail(*error);
    }
    if (const auto problem = config.problem())
        return fail(*problem);
    // sodium_init returns 1 if the library was already set up, so only a negative value is a
    // failure.
    if (sodium_init() < 0)
        return fail(QStringLiteral("the crypto library cannot start"));
    // Writing to a connection the peer has closed raises SIGPIPE, whose default action ends the
    // process; when it is ignored, the write fails with an error instead.
    std::signal(SIGPIPE, SIG_IGN);

    PgPool pool(config.databaseConnection.toStdString(), config.poolSize, config.databaseAcquireTimeout);
    try {
        migrate(pool);
    } catch (const std::exception &error) {
        return fail(QStringLiteral("cannot prepare the database: %1").arg(QString::fromUtf8(error.what()).trimmed()));
    }
    HashingGate hashing;
    AccountService accounts(pool, hashing, AccountService::Settings::from(config));
    DocumentService documents(pool);
    FileSettings fileSettings;
    fileSettings.uploadLimitBytes = config.uploadLimitBytes;
    fileSettings.addressLifetime = config.fileAddressLifetime;
    FileService files(pool, fileSettings);
    EventHub::Settings eventSettings;
    eventSettings.maxStreams = config.maxEventStreams;
    eventSettings.maxStreamsPerUser = config.maxEventStreamsPerUser;
    eventSettings.keepAlive = config.eventKeepAlive;
    eventSettings.sessionCheck = config.eventSessionCheck;
    EventHub events(config.databaseConnection.toStdString(), pool, accounts, eventSettings);
    try {
        events.start();
    } catch (const std::exception &error) {
        return fail(QStringLiteral("cannot follow the change log: %1").arg(QString::fromUtf8(error.what()).trimmed()));
    }

    http::HttpServer server(transportSettings(config));
    if (config.usesTls()) {
        try {
            server.useTls(config.tlsCertificate.toLocal8Bit().toStdString(), config.tlsKey.toLocal8Bit().toStdString());
        } catch (const std::exception &) {
            return fail(QStringLiteral("cannot load the TLS certificate or key"));
        }
    }
    HttpApi api(config, pool, accounts, documents, files, events, server.blocking());
    api.install(server.router());

    const std::string host = config.listenAddress.toStdString();
    unsigned short port = 0;
    try {
        // With port 0 the system picks one, so the number printed below is the one listen
        // returned, not the configured one.
        port = server.listen(host, static_cast<unsigned short>(config.port));
    } catch (const std::exception &) {
        if (config.port == 0)
            return fail(QStringLiteral("cannot listen on %1").arg(config.listenAddress));
        return fail(QStringLiteral("cannot listen on %1:%2").arg(config.listenAddress).arg(config.port));
    }
    std::printf("listening on %s:%d\n", host.c_str(), int(port));
    // Standard output is normally buffered in full when it goes to a pipe or file; without the
    // flush a program waiting for this line might not see it.
    std::fflush(stdout);

    // SIGINT and SIGTERM: open streams end, then the connections and the loop.
    asio::signal_set stopSignals(server.context(), SIGINT, SIGTERM);
    // Waits for one signal. An error means the wait was cancelled, as when the set is destroyed,
    // and then there is nothing to stop.
    stopSignals.async_wait([&server, &events](const boost::system::error_code &error, int) {
        if (error)
            return;
        events.stop();
        server.stop();
    });
    std::vector<HousekeepingJob> jobs;
    jobs.push_back({"purging ended sessions and attempt counts", [&accounts] { accounts.purgeExpired(); }});
    jobs.push_back({"sweeping abandoned uploads, expired addresses and unreferenced files", [&files] { files.sweep(); }});
    // Batch ids are remembered as long as the change log keeps its rows.
    const std::chrono::hours changeLogKept = eventSettings.keep;
    jobs.push_back({"forgetting old batch ids",
                    [&documents, changeLogKept] { documents.purgeAppliedBatches(changeLogKept); }});
    asio::co_spawn(server.context(), housekeeping(server.blocking(), std::move(jobs)), asio::detached);
    server.run();
    // Repeats the signal handler's call and covers a run() that returned for another reason, so
    // stop must bear being called twice.
    events.stop();
    return 0;
}

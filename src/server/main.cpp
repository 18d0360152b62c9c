#include "account_service.h"
#include "document_service.h"
#include "elastic_task_queue.h"
#include "event_hub.h"
#include "file_service.h"
#include "http_api.h"
#include "pg_pool.h"
#include "schema.h"
#include "server_config.h"

#include <QString>

#include <httplib.h>
#include <sodium.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <pthread.h>
#include <sys/socket.h>
#include <thread>

using namespace velmo::server;

namespace {

constexpr int kListenBacklog = 1024;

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
  [server]    listen, port (0 picks a free one), threads, allowPlainHttp
  [tls]       certificate, key (PEM; HTTPS is served when both are given;
              plain HTTP is served on loopback only unless allowPlainHttp = true)
  [database]  connection (libpq connection string), poolSize
  [google]    userInfoUrl (where Google access tokens are checked)
  [limits]    uploadBytes, sessionHours
  [events]    maxStreams, maxStreamsPerUser, keepAliveSeconds,
              sessionCheckSeconds

Once it listens, the server prints "listening on <address>:<port>" on one line.
SIGINT and SIGTERM stop it.
)";

int fail(const QString &message)
{
    std::fprintf(stderr, "velmo-server: %s\n", message.toLocal8Bit().constData());
    return 1;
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
    if (sodium_init() < 0)
        return fail(QStringLiteral("the crypto library cannot start"));

    // Signals are taken by one thread that stops the server; every other thread
    // (the request pool included) inherits the blocked mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    PgPool pool(config.databaseConnection.toStdString(), config.poolSize, config.databaseAcquireTimeout);
    try {
        migrate(pool);
    } catch (const std::exception &error) {
        return fail(QStringLiteral("cannot prepare the database: %1").arg(QString::fromUtf8(error.what()).trimmed()));
    }
    AccountService accounts(pool, config.googleUserInfoUrl,
                            std::chrono::duration_cast<std::chrono::seconds>(config.sessionLifetime));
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

    std::unique_ptr<httplib::Server> server;
    if (config.usesTls())
        server = std::make_unique<httplib::SSLServer>(config.tlsCertificate.toLocal8Bit().constData(),
                                                      config.tlsKey.toLocal8Bit().constData());
    else
        server = std::make_unique<httplib::Server>();
    if (!server->is_valid())
        return fail(QStringLiteral("cannot load the TLS certificate or key"));
    const int threads = config.threads;
    // threads serve ordinary requests; every open event stream adds one of its own.
    server->new_task_queue = [threads] { return new ElasticTaskQueue(threads); };
    server->set_payload_max_length(std::size_t(std::max(config.uploadLimitBytes, HttpApi::kMaxRequestBytes)));
    server->set_read_timeout(30, 0);
    server->set_write_timeout(30, 0);
    server->set_keep_alive_timeout(5);
    server->set_keep_alive_max_count(1000);
    // Answers go out as soon as they are written: headers and body are separate
    // writes, which Nagle's algorithm would hold back for the peer's delayed ACK.
    server->set_tcp_nodelay(true);
    // The library listens with a backlog of 5: desktops connecting at once would
    // be dropped. Keep the listening socket to widen the backlog once bound.
    int listening = -1;
    server->set_socket_options([&listening](int socket) {
        int yes = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        listening = socket;
    });
    HttpApi api(config, pool, accounts, documents, files, events);
    api.install(*server);

    const std::string host = config.listenAddress.toStdString();
    int port = config.port;
    if (port == 0) {
        port = server->bind_to_any_port(host);
        if (port <= 0)
            return fail(QStringLiteral("cannot listen on %1").arg(config.listenAddress));
    } else if (!server->bind_to_port(host, port)) {
        return fail(QStringLiteral("cannot listen on %1:%2").arg(config.listenAddress).arg(port));
    }
    if (listening >= 0)
        ::listen(listening, kListenBacklog);
    std::printf("listening on %s:%d\n", host.c_str(), port);
    std::fflush(stdout);

    httplib::Server *running = server.get();
    EventHub *hub = &events;
    std::thread stopper([running, hub, stopSignals] {
        int received = 0;
        sigwait(&stopSignals, &received);
        hub->stop(); // open streams end, so their threads can
        running->stop();
    });
    stopper.detach();
    server->listen_after_bind();
    events.stop();
    return 0;
}

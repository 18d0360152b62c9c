#pragma once

#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

namespace velmo::server {

// The administrator's settings, read from an INI file (docs/velmo-server.conf.example):
//
//   [server]    listen (address), port (0: any free port), threads, allowPlainHttp
//   [tls]       certificate, key (PEM files; HTTPS is served when both are set)
//   [database]  connection (a libpq connection string), poolSize, acquireTimeoutMs
//   [google]    userInfoUrl
//   [limits]    uploadBytes, sessionHours
//   [files]     addressHours
//   [events]    maxStreams, maxStreamsPerUser, keepAliveSeconds, sessionCheckSeconds
struct ServerConfig {
    QString listenAddress = QStringLiteral("127.0.0.1");
    int port = 8470;
    int threads = 16;
    // Plain HTTP on an address other than loopback only when the administrator says so.
    bool allowPlainHttp = false;
    QString tlsCertificate;
    QString tlsKey;
    QString databaseConnection = QStringLiteral("dbname=velmo");
    int poolSize = 8;
    // How long a request waits for a pooled database connection before it is answered 503.
    std::chrono::milliseconds databaseAcquireTimeout{3000};
    QUrl googleUserInfoUrl = QUrl(QStringLiteral("https://openidconnect.googleapis.com/v1/userinfo"));
    qint64 uploadLimitBytes = 100LL * 1024 * 1024;
    std::chrono::hours sessionLifetime{24 * 30};
    // How long a download address works before the desktop must ask for a fresh one.
    std::chrono::hours fileAddressLifetime{4};
    // Change event streams: how many this server carries (each holds a thread
    // while it is open), how many one account may open, the keep-alive comment's
    // period and how often open streams are checked against ended sessions.
    int maxEventStreams = 2000;
    int maxEventStreamsPerUser = 20;
    std::chrono::seconds eventKeepAlive{15};
    std::chrono::seconds eventSessionCheck{15};

    bool usesTls() const { return !tlsCertificate.isEmpty() && !tlsKey.isEmpty(); }
    bool listensOnLoopback() const;

    // Reads the file; absent keys keep their defaults. Returns an error text
    // for a file that cannot be read or a value that makes no sense.
    static std::optional<QString> load(const QString &path, ServerConfig &config);
    // Why the server must not start with these settings, if it must not.
    std::optional<QString> problem() const;
};

} // namespace velmo::server

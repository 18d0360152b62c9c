#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

namespace velmo::server {

// The administrator's settings, read from an INI file (docs/velmo-server.conf.example):
//
//   [server]    listen (address), port (0: any free port), threads, ioThreads, allowPlainHttp
//   [tls]       certificate, key (PEM files; HTTPS is served when both are set)
//   [database]  connection (a libpq connection string), poolSize, acquireTimeoutMs
//   [google]    clientId, tokenInfoUrl, userInfoUrl, timeoutSeconds
//   [limits]    uploadBytes, sessionHours
//   [files]     addressHours
//   [events]    maxStreams, maxStreamsPerUser, keepAliveSeconds, sessionCheckSeconds
//   [connections] maxTotal, maxPerAddress, headerSeconds, idleSeconds, writeSeconds,
//               bodyWindowSeconds, bodyWindowBytes, trustedProxies
//   [accounts]  openSignUp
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
    // Google sign-in: the OAuth client id the desktops sign in with (tokens
    // issued to any other are refused; empty: Google sign-in is off), where
    // tokens are checked and profiles read, and how long each call may take.
    QString googleClientId;
    QUrl googleTokenInfoUrl = QUrl(QStringLiteral("https://oauth2.googleapis.com/tokeninfo"));
    // How long a request waits for a pooled database connection before it is answered 503.
    std::chrono::milliseconds databaseAcquireTimeout{3000};
    QUrl googleUserInfoUrl = QUrl(QStringLiteral("https://openidconnect.googleapis.com/v1/userinfo"));
    std::chrono::seconds googleTimeout{5};
    qint64 uploadLimitBytes = 100LL * 1024 * 1024;
    std::chrono::hours sessionLifetime{24 * 30};
    // How long a download address works before the desktop must ask for a fresh one.
    std::chrono::hours fileAddressLifetime{4};
    // Change event streams: how many this server carries (each holds its
    // connection and what waits to be written, no thread), how many one account
    // may open, the keep-alive comment's period and how often open streams are
    // checked against ended sessions.
    int maxEventStreams = 10000;
    int maxEventStreamsPerUser = 20;
    std::chrono::seconds eventKeepAlive{15};
    std::chrono::seconds eventSessionCheck{15};
    // Whether anyone may create an account, with a password or a first Google
    // sign-in (false: only the accounts that exist sign in).
    bool openSignUp = true;

    // Connections: the I/O threads that carry them all; how many may be open
    // in total and from one address; how long a request's head may take, how
    // long a kept-alive connection may wait idle, how long one write may take;
    // the slowest body accepted (bodyWindowBytes in every bodyWindow); and the
    // proxies whose X-Forwarded-For names the client.
    int ioThreads = 2;
    int maxConnections = 10000;
    int maxConnectionsPerAddress = 64;
    std::chrono::seconds headerTimeout{10};
    std::chrono::seconds idleTimeout{30};
    std::chrono::seconds writeTimeout{30};
    std::chrono::seconds bodyWindow{10};
    qint64 bodyWindowBytes = 16 * 1024;
    QList<QHostAddress> trustedProxies;

    bool usesTls() const { return !tlsCertificate.isEmpty() && !tlsKey.isEmpty(); }
    bool listensOnLoopback() const;

    // Reads the file; absent keys keep their defaults. Returns an error text
    // for a file that cannot be read or a value that makes no sense.
    static std::optional<QString> load(const QString &path, ServerConfig &config);
    // Why the server must not start with these settings, if it must not.
    std::optional<QString> problem() const;
};

} // namespace velmo::server

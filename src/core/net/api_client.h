#pragma once

#include <QCborMap>
#include <QCoroTask>
#include <QObject>
#include <QSslConfiguration>
#include <QUrl>

#include <chrono>
#include <memory>

class QIODevice;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace velmo {

// The desktop's connection to a Velmo team server: CBOR requests over HTTP(S)
// with the session token, a timeout on every request, and server answers
// turned into PlatformError of the kind the server named.
//
// HTTPS is verified against the system's certificate authorities plus, when
// given, the certificates of one PEM file (a company's own authority).
class ApiClient : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{30000};

    // Throws PlatformError(Invalid) for an address that is not http(s) or a CA
    // file that holds no certificate.
    ApiClient(QUrl serverUrl, QString caFile = {}, QObject *parent = nullptr);
    ~ApiClient() override;

    QUrl serverUrl() const { return m_serverUrl; }
    // The address of a path the server gave ("/v1/files/...").
    QUrl resolve(const QString &path) const;

    // A new token (or none, after sign-out) tells sessionChanged().
    void setSessionToken(const QString &token);
    QString sessionToken() const { return m_token; }
    bool hasSession() const { return !m_token.isEmpty(); }

    // This run's random id, sent with every request as X-Velmo-Client: the server
    // names it as the origin of the changes those requests make, so this desktop
    // can tell its own changes from others'.
    const QString &clientId() const { return m_clientId; }

    // How long a request may go without any bytes moving.
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    std::chrono::milliseconds timeout() const { return m_timeout; }

    QCoro::Task<QCborMap> post(QString route, QCborMap body);
    QCoro::Task<QCborMap> get(QString route);

    // A request to route with the session, the timeout and the TLS settings.
    QNetworkRequest request(const QString &route, const QUrlQuery *query = nullptr) const;
    QNetworkAccessManager *network() const { return m_network; }
    // Waits for a reply started elsewhere (an upload) and reads its answer like post() does.
    QCoro::Task<QCborMap> finish(QNetworkReply *reply);
    // A reply read elsewhere (the change stream) was refused with 401: the session has ended.
    void reportSessionRejected();

Q_SIGNALS:
    // The server no longer accepts the session token (expired or revoked).
    void sessionRejected();
    // The session token was set or cleared.
    void sessionChanged();

private:
    QUrl m_serverUrl;
    QNetworkAccessManager *m_network;
    QSslConfiguration m_tls;
    QString m_token;
    const QString m_clientId;
    std::chrono::milliseconds m_timeout = kDefaultTimeout;
};

} // namespace velmo

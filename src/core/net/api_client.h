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

    void setSessionToken(const QString &token) { m_token = token; }
    QString sessionToken() const { return m_token; }
    bool hasSession() const { return !m_token.isEmpty(); }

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

Q_SIGNALS:
    // The server no longer accepts the session token (expired or revoked).
    void sessionRejected();

private:
    QUrl m_serverUrl;
    QNetworkAccessManager *m_network;
    QSslConfiguration m_tls;
    QString m_token;
    std::chrono::milliseconds m_timeout = kDefaultTimeout;
};

} // namespace velmo

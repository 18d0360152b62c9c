/*
 * Sends requests to the team server and turns each reply into a CBOR map or a PlatformError.
 * request() puts the session token, client id, timeout and TLS settings on a request; post() and
 * get() start it and leave the rest to finish(), which also serves replies started elsewhere. The
 * token is read each time a request is built, so a change affects later requests and not those
 * under way. A 401 that says the user is not signed in is signalled before the exception is
 * thrown.
 */
#include "net/api_client.h"

#include "values/ids.h"
#include "values/platform_error.h"

#include <QCborValue>
#include <QCoroNetworkReply>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QScopeGuard>
#include <QSslCertificate>
#include <QUrlQuery>

namespace velmo {

namespace {

const QByteArray kCbor = QByteArrayLiteral("application/cbor");

PlatformError networkError(const QNetworkReply *reply)
{
    // A transfer timeout can surface as a cancelled operation, so both codes get the same message.
    // A reply ended by abort() reads the same way.
    if (reply->error() == QNetworkReply::OperationCanceledError || reply->error() == QNetworkReply::TimeoutError)
        return PlatformError(PlatformError::Kind::Network, QStringLiteral("The server did not answer in time"));
    return PlatformError(PlatformError::Kind::Network,
                         QStringLiteral("Cannot reach the server: %1").arg(reply->errorString()));
}

} // namespace

ApiClient::ApiClient(QUrl serverUrl, QString caFile, QObject *parent)
    : QObject(parent), m_serverUrl(std::move(serverUrl)), m_network(new QNetworkAccessManager(this)),
      m_tls(QSslConfiguration::defaultConfiguration()), m_clientId(generateId())
{
    const QString scheme = m_serverUrl.scheme();
    // RemoveUserInfo keeps a user name or password typed into the address out of the error
    // message.
    if (!m_serverUrl.isValid() || m_serverUrl.host().isEmpty()
        || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        throw PlatformError(PlatformError::Kind::Invalid,
                            QStringLiteral("The server address \"%1\" is not an http or https address")
                                .arg(m_serverUrl.toDisplayString(QUrl::RemoveUserInfo)));
    if (!caFile.isEmpty()) {
        const QList<QSslCertificate> authorities = QSslCertificate::fromPath(caFile, QSsl::Pem);
        if (authorities.isEmpty())
            throw PlatformError(PlatformError::Kind::Invalid,
                                QStringLiteral("No certificate could be read from %1").arg(caFile));
        // Added to the default configuration's authorities, not put in their place, so publicly
        // certified servers still verify.
        m_tls.addCaCertificates(authorities);
    }
    // Answers are not cached and cookies are not kept: the session token says who is asking.
    m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

ApiClient::~ApiClient() = default;

void ApiClient::setSessionToken(const QString &token)
{
    // Setting the same token again emits nothing, so listeners do not restart their work for an
    // unchanged session.
    if (token == m_token)
        return;
    m_token = token;
    Q_EMIT sessionChanged();
}

void ApiClient::reportSessionRejected()
{
    // With no token held there is no session to end, so a late 401 that arrives after sign-out
    // stays silent.
    if (hasSession())
        Q_EMIT sessionRejected();
}

QUrl ApiClient::resolve(const QString &path) const
{
    return m_serverUrl.resolved(QUrl(path, QUrl::StrictMode));
}

QNetworkRequest ApiClient::request(const QString &route, const QUrlQuery *query) const
{
    QUrl url = m_serverUrl;
    QString base = url.path();
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    url.setPath(base + route);
    if (query)
        url.setQuery(*query);
    QNetworkRequest request(url);
    if (url.scheme() == QLatin1String("https"))
        request.setSslConfiguration(m_tls);
    request.setTransferTimeout(int(m_timeout.count()));
    // These are defaults for CBOR calls; a caller may overwrite them on the returned request, as
    // the file upload and the change stream do.
    request.setHeader(QNetworkRequest::ContentTypeHeader, kCbor);
    request.setRawHeader("Accept", kCbor);
    if (!m_token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + m_token.toLatin1());
    request.setRawHeader("X-Velmo-Client", m_clientId.toLatin1());
    return request;
}

QCoro::Task<QCborMap> ApiClient::post(QString route, QCborMap body)
{
    QNetworkReply *reply = m_network->post(request(route), body.toCborValue().toCbor());
    co_return co_await finish(reply);
}

QCoro::Task<QCborMap> ApiClient::get(QString route)
{
    QNetworkReply *reply = m_network->get(request(route));
    co_return co_await finish(reply);
}

QCoro::Task<QCborMap> ApiClient::finish(QNetworkReply *started)
{
    // The manager owns the reply and may delete it (with itself) while this waits.
    const QPointer<QNetworkReply> reply = started;
    // The client may be destroyed during the wait as well, so the code after it uses this guarded
    // pointer and no members.
    const QPointer<ApiClient> self = this;
    // Runs on every way out, exceptions included. It uses deleteLater() because the reply may
    // still be delivering its finished signal when this coroutine resumes.
    const auto release = qScopeGuard([reply] {
        if (reply)
            reply->deleteLater();
    });
    // The request's transfer timeout ends a reply on which nothing moves.
    co_await qCoro(reply.data()).waitForFinished();
    if (!reply)
        throw PlatformError(PlatformError::Kind::Network, QStringLiteral("The request was cancelled"));
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // No status means that no HTTP answer arrived at all, as with a refused connection or a
    // timeout before the headers.
    if (status == 0)
        throw networkError(reply);
    const QByteArray bytes = reply->readAll();
    const QCborValue parsed = QCborValue::fromCbor(bytes);
    // Failure answers are read as CBOR too. Anything that is not a map becomes an empty one, so
    // the lookups below give empty strings.
    const QCborMap answer = parsed.toMap();
    if (status >= 200 && status < 300) {
        if (reply->error() != QNetworkReply::NoError)
            throw networkError(reply); // a success status with a transfer error is a cut-off answer
        if (!parsed.isMap())
            throw PlatformError(PlatformError::Kind::Internal, QStringLiteral("The server's answer could not be read"));
        co_return answer;
    }
    const QString kind = answer.value(QStringLiteral("error")).toString();
    QString message = answer.value(QStringLiteral("message")).toString();
    if (message.isEmpty())
        message = QStringLiteral("The server answered %1").arg(status);
    const QString code = answer.value(QStringLiteral("code")).toString();
    // The status alone is not enough: a 401 with another code, or from a proxy without a CBOR
    // body, leaves the session alone.
    if (status == 401 && code == PlatformError::NotSignedIn && self)
        self->reportSessionRejected();
    // A 502 with an HTML page becomes a Network error and a 404 without our map an Internal one,
    // both with the message "The server answered ..." and the status.
    if (kind.isEmpty()) // not one of ours: a proxy or a server that is not Velmo's
        throw PlatformError(status >= 500 ? PlatformError::Kind::Network : PlatformError::Kind::Internal, message);
    throw PlatformError(kindFromName(kind), message, code);
}

} // namespace velmo

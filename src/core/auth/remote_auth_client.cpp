/*
 * Signs people in through a team server and keeps the session token it returns. The three sign-in
 * methods differ in route and body and share startSession(), which hands the token to the
 * ApiClient, saves it in the SessionVault and then publishes the user. open() replays a saved
 * token to restore the session, and the sessionRejected signal ends it when the server refuses the
 * token. The token thus lives in both the ApiClient and the vault, and m_current must follow them.
 */
#include "auth/remote_auth_client.h"

#include "auth/credentials.h"
#include "auth/session_vault.h"
#include "net/api_client.h"
#include "values/platform_error.h"

#include <QCborMap>
#include <QPointer>

namespace velmo {

namespace {

// A missing or non-string field becomes an empty string, so an empty map gives a user with an
// empty uid, which startSession() refuses.
AuthUser userFrom(const QCborMap &map)
{
    const auto optional = [&map](const char *key) {
        const QCborValue value = map.value(QLatin1String(key));
        return value.isString() ? value.toString() : QString();
    };
    return AuthUser{optional("uid"), optional("displayName"), optional("email"), optional("photoUrl")};
}

PlatformError authError(const QString &code, const QString &message)
{
    return PlatformError(PlatformError::Kind::Authentication, message, code);
}

} // namespace

RemoteAuthClient::RemoteAuthClient(std::shared_ptr<ApiClient> api, std::shared_ptr<SessionVault> vault)
    : m_api(std::move(api)), m_vault(std::move(vault))
{
    connect(m_api.get(), &ApiClient::sessionRejected, this, [this] {
        // With nobody signed in there is nothing to end. This also covers a rejection while open()
        // is still restoring, which open() handles itself.
        if (!m_current)
            return;
        forgetSession();
        // Emitted before the state changes, so slots still find the old user in currentUser();
        // authStateChanged() follows.
        Q_EMIT sessionEnded(kSessionEnded);
        setCurrent(std::nullopt);
    });
}

RemoteAuthClient::~RemoteAuthClient() = default;

QCoro::Task<std::shared_ptr<RemoteAuthClient>> RemoteAuthClient::open(std::shared_ptr<ApiClient> api,
                                                                      std::shared_ptr<SessionVault> vault)
{
    std::shared_ptr<RemoteAuthClient> client(new RemoteAuthClient(api, vault));
    const QString token = co_await vault->load();
    // Without a kept token the server is not asked and the client starts signed out.
    if (token.isEmpty())
        co_return client;
    // Must come before the request below, which asks the server whose session this token is.
    api->setSessionToken(token);
    bool ended = false;
    try {
        const QString route = QStringLiteral("/v1/auth/session");
        const QCborMap answer = co_await api->get(route);
        client->m_current = userFrom(answer.value(QStringLiteral("user")).toMap());
    } catch (const PlatformError &error) {
        api->setSessionToken({});
        // Only an authentication error means the token was refused. After any other failure the
        // vault keeps it for the next start.
        ended = error.isAuthentication();
        client->m_restoreProblem =
            ended ? kSessionEnded
                  : QStringLiteral("%1. Sign in again once the server can be reached.").arg(error.message());
    }
    // Done after the handler because C++ does not allow co_await inside a catch block.
    if (ended)
        co_await vault->clear(); // expired or revoked: nothing worth keeping
    co_return client;
}

bool RemoteAuthClient::keepsSessionAcrossRestarts() const
{
    return m_vault->isAvailable();
}

void RemoteAuthClient::setCurrent(const AuthState &state)
{
    // Repeated calls with the same state are silent, so signOut() may run after the rejection
    // handler has already signed the user out.
    if (m_current == state)
        return;
    m_current = state;
    Q_EMIT authStateChanged();
}

void RemoteAuthClient::forgetSession()
{
    m_api->setSessionToken({});
    // Not awaited, because the signal handler that calls this is no coroutine; a QCoro task starts
    // at once and carries on by itself.
    m_vault->clear();
}

QCoro::Task<AuthUser> RemoteAuthClient::startSession(QString route, QCborMap body)
{
    // The client may be destroyed during the waits below, so the later steps use these local
    // copies and test self before touching members.
    const QPointer<RemoteAuthClient> self(this);
    const std::shared_ptr<ApiClient> api = m_api;
    const std::shared_ptr<SessionVault> vault = m_vault;
    const QCborMap answer = co_await api->post(route, body);
    const QString token = answer.value(QStringLiteral("token")).toString();
    const AuthUser user = userFrom(answer.value(QStringLiteral("user")).toMap());
    // Both parts are required, and they are checked before the token is stored anywhere, so an
    // unusable answer leaves the current session alone.
    if (token.isEmpty() || user.uid.isEmpty())
        throw PlatformError(PlatformError::Kind::Internal, QStringLiteral("The server's answer could not be read"));
    api->setSessionToken(token);
    // A failed save does not fail the sign-in; the session then lasts for this run.
    const bool kept = co_await vault->save(token);
    if (!self)
        throw PlatformError(PlatformError::Kind::Internal, QStringLiteral("The sign-in service was closed"));
    self->setCurrent(user);
    // Reported once per client, however many later sign-ins cannot be kept either.
    if (!kept && !self->m_toldNotKept) {
        self->m_toldNotKept = true;
        Q_EMIT self->sessionNotKept();
    }
    co_return user;
}

QCoro::Task<AuthUser> RemoteAuthClient::signInWithEmail(QString email, QString password)
{
    // Checked here too, so that a malformed address never travels.
    if (!credentials::isValidEmail(email.trimmed()))
        throw authError(PlatformError::InvalidEmail, QStringLiteral("The e-mail address is not valid"));
    // Named: g++ 12 mishandles temporaries inside co_await.
    const QString route = QStringLiteral("/v1/auth/sign-in");
    const QCborMap body = QCborMap{{QStringLiteral("email"), email}, {QStringLiteral("password"), password}};
    co_return co_await startSession(route, body);
}

QCoro::Task<AuthUser> RemoteAuthClient::createAccount(QString email, QString password)
{
    // Named: g++ 12 mishandles temporaries inside co_await.
    const QString route = QStringLiteral("/v1/auth/sign-up");
    const QCborMap body = QCborMap{{QStringLiteral("email"), email}, {QStringLiteral("password"), password}};
    co_return co_await startSession(route, body);
}

QCoro::Task<AuthUser> RemoteAuthClient::signInWithGoogleAccessToken(QString accessToken)
{
    // Named: g++ 12 mishandles temporaries inside co_await.
    const QString route = QStringLiteral("/v1/auth/google");
    const QCborMap body = QCborMap{{QStringLiteral("accessToken"), accessToken}};
    co_return co_await startSession(route, body);
}

QCoro::Task<> RemoteAuthClient::signOut()
{
    const QPointer<RemoteAuthClient> self(this);
    const std::shared_ptr<ApiClient> api = m_api;
    const std::shared_ptr<SessionVault> vault = m_vault;
    // Without a token there is no server session to end, so the request is skipped.
    if (api->hasSession()) {
        try {
            const QString route = QStringLiteral("/v1/auth/sign-out");
            const QCborMap request = QCborMap();
            co_await api->post(route, request);
        } catch (const PlatformError &) {
            // Unreachable or already ended: the token is forgotten here all the
            // same, and a session the server still holds runs out by itself.
        }
    }
    // Comes after the request, which needs the token to say which session to end.
    api->setSessionToken({});
    co_await vault->clear();
    // A closed client is no error here: the token is already gone and only the published state
    // would be left to update.
    if (self)
        self->setCurrent(std::nullopt);
}

} // namespace velmo

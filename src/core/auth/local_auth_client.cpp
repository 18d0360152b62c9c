/*
 * Signs people in against accounts in the local SQLite database, with a password or a Google
 * access token. The sign-in coroutines check their input, do their database work through
 * SqliteDatabase::run(), run password hashing on the thread pool, and end in signedIn(), which
 * updates m_current and announces the change. The client may be destroyed during a wait, so they
 * copy the database pointer first and call ensureOpen() before touching members again. The
 * database is written before m_current changes, so a failed write leaves the signed-in user as it
 * was. Instances come from open(), which starts libsodium and restores the remembered session.
 */
#include "auth/local_auth_client.h"

#include "auth/credentials.h"
#include "auth/local_accounts.h"
#include "config/deployment_settings.h"
#include "net/http_get.h"
#include "store/sqlite_database.h"
#include "values/platform_error.h"

#include <QCoroFuture>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <sodium.h>

namespace velmo {

namespace {

const QString kGoogleProvider = QStringLiteral("google");

// Takes the code first, while PlatformError takes it last; both are strings, so a swapped call
// would still compile.
PlatformError authError(const QString &code, const QString &message)
{
    return PlatformError(PlatformError::Kind::Authentication, message, code);
}

// One message for an unknown e-mail and a wrong password: the answer must not
// tell which e-mail addresses have accounts.
PlatformError wrongCredentials()
{
    return authError(PlatformError::WrongCredentials, QStringLiteral("The e-mail address or the password is wrong"));
}

PlatformError providerRejected(const QString &message)
{
    return authError(PlatformError::ProviderRejected, message);
}

// After a wait the client may have been closed; nothing may touch it then.
void ensureOpen(const QPointer<LocalAuthClient> &client)
{
    // QPointer turns null when the QObject it watches is destroyed, so this detects a client that
    // went away during a co_await.
    if (!client)
        throw PlatformError(PlatformError::Kind::Internal, QStringLiteral("The sign-in service was closed"));
}

using credentials::hashPassword;
using credentials::isBearerToken;
using credentials::verifyPassword;

} // namespace

// The network manager is a child of the client and is deleted with it.
LocalAuthClient::LocalAuthClient(std::shared_ptr<SqliteDatabase> database, QUrl googleUserInfoUrl)
    : m_database(std::move(database)),
      m_userInfoUrl(googleUserInfoUrl.isEmpty() ? DeploymentSettings().googleUserInfoUrl : googleUserInfoUrl),
      m_network(new QNetworkAccessManager(this))
{
}

LocalAuthClient::~LocalAuthClient() = default;

QCoro::Task<std::shared_ptr<LocalAuthClient>> LocalAuthClient::open(std::shared_ptr<SqliteDatabase> database,
                                                                    QUrl googleUserInfoUrl)
{
    // sodium_init() returns 1 when the library is already running, so only a negative result is a
    // failure and open() may be called repeatedly.
    if (sodium_init() < 0)
        throw PlatformError(PlatformError::Kind::Internal, QStringLiteral("The crypto library cannot start"));
    // The constructor is private, so std::make_shared cannot reach it.
    std::shared_ptr<LocalAuthClient> client(new LocalAuthClient(database, googleUserInfoUrl));
    const std::optional<LocalAccount> session = co_await database->run(local_accounts::sessionAccount);
    // Set directly rather than through setCurrent(): the caller does not have the client yet, so
    // nobody could be listening for the signal.
    if (session)
        client->m_current = session->user();
    co_return client;
}

AuthState LocalAuthClient::currentUser() const
{
    return m_current;
}

bool LocalAuthClient::isValidEmail(const QString &email)
{
    return credentials::isValidEmail(email);
}

// The arguments are taken by value because the coroutine outlives the call expression; references
// could dangle after the first wait.
QCoro::Task<AuthUser> LocalAuthClient::signInWithEmail(QString email, QString password)
{
    const QString address = email.trimmed();
    if (!isValidEmail(address))
        throw authError(PlatformError::InvalidEmail, QStringLiteral("The e-mail address is not valid"));
    QPointer<LocalAuthClient> self(this);
    // This copy keeps the database alive for the later steps even if the client is destroyed
    // meanwhile.
    const std::shared_ptr<SqliteDatabase> database = m_database;

    const QString key = local_accounts::emailKey(address);
    auto find = [key](sqlite3 *db) { return local_accounts::findPasswordAccount(db, key); };
    const std::optional<LocalAccount> account = co_await database->run(find);
    // An account without a password hash gets the same answer as an unknown address.
    if (!account || account->passwordHash.isEmpty())
        throw wrongCredentials();

    // Password verification is slow by design, so it runs on the thread pool and the calling
    // thread stays responsive. The password is encoded as UTF-8 here and in createAccount(); the
    // two must agree or stored hashes stop matching.
    QFuture<bool> verifying = QtConcurrent::run(verifyPassword, account->passwordHash.toLatin1(), password.toUtf8());
    const bool matches = co_await verifying;
    if (!matches)
        throw wrongCredentials();

    const QString uid = account->uid;
    auto remember = [uid](sqlite3 *db) { local_accounts::setSession(db, uid); };
    // The session is stored before the state changes in memory; if this throws, currentUser()
    // still gives the previous state.
    co_await database->run(remember);
    ensureOpen(self);
    co_return signedIn(*account);
}

QCoro::Task<AuthUser> LocalAuthClient::createAccount(QString email, QString password)
{
    const QString address = email.trimmed();
    if (!isValidEmail(address))
        throw authError(PlatformError::InvalidEmail, QStringLiteral("The e-mail address is not valid"));
    if (!credentials::isStrongEnough(password))
        throw authError(PlatformError::WeakPassword,
                        QStringLiteral("The password must have at least %1 characters").arg(kMinimumPasswordLength));
    QPointer<LocalAuthClient> self(this);
    const std::shared_ptr<SqliteDatabase> database = m_database;

    // Refuse a taken address before spending time on the hash; the insert checks again.
    const QString key = local_accounts::emailKey(address);
    auto find = [key](sqlite3 *db) { return local_accounts::findPasswordAccount(db, key); };
    const std::optional<LocalAccount> existing = co_await database->run(find);
    if (existing)
        throw authError(PlatformError::EmailInUse, QStringLiteral("An account with this e-mail address exists already"));

    QFuture<std::optional<QByteArray>> hashing = QtConcurrent::run(hashPassword, password.toUtf8());
    // No value means that hashing failed; the account is then not created.
    const std::optional<QByteArray> hash = co_await hashing;
    if (!hash)
        throw PlatformError(PlatformError::Kind::Internal, QStringLiteral("The password could not be protected"));

    // The hash is stored as text through Latin-1, and signInWithEmail() turns it back into bytes
    // the same way.
    const QString passwordHash = QString::fromLatin1(*hash);
    // Receives the trimmed address itself, not the lookup key used by the search above.
    auto create = [address, passwordHash](sqlite3 *db) {
        return local_accounts::createPasswordAccount(db, address, passwordHash);
    };
    const LocalAccount account = co_await database->run(create);
    ensureOpen(self);
    co_return signedIn(account);
}

QCoro::Task<AuthUser> LocalAuthClient::signInWithGoogleAccessToken(QString accessToken)
{
    if (accessToken.isEmpty())
        throw providerRejected(QStringLiteral("Google gave no access token"));
    // Checked before the token is placed in a request header, so a refused one is never sent.
    if (!isBearerToken(accessToken))
        throw providerRejected(QStringLiteral("The Google access token is malformed"));
    QPointer<LocalAuthClient> self(this);
    const std::shared_ptr<SqliteDatabase> database = m_database;

    QNetworkRequest request(m_userInfoUrl);
    request.setRawHeader("Authorization", "Bearer " + accessToken.toLatin1());
    request.setRawHeader("Accept", "application/json");
    // Qt aborts the transfer when no data moves for this long. The value is read for each sign-in,
    // so setNetworkTimeout() affects the next one.
    request.setTransferTimeout(static_cast<int>(m_timeout.count()));
    // The token must not follow a redirect to another host.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    const HttpResponse response = co_await httpGet(m_network, request, m_timeout);
    ensureOpen(self);
    // Any 2xx status passes; a 401, for example, ends as ProviderRejected with "HTTP 401" in the
    // message.
    if (response.status < 200 || response.status >= 300)
        throw providerRejected(QStringLiteral("Google did not accept the sign-in (HTTP %1)").arg(response.status));
    const std::optional<ProviderProfile> profile = credentials::parseProviderProfile(response.body);
    if (!profile)
        throw providerRejected(QStringLiteral("Google's answer does not name an account"));

    // A plain copy for the lambda to capture by value, so the database job depends on neither the
    // optional nor the client.
    const ProviderProfile known = *profile;
    auto signIn = [known](sqlite3 *db) { return local_accounts::signInProviderAccount(db, kGoogleProvider, known); };
    const LocalAccount account = co_await database->run(signIn);
    ensureOpen(self);
    co_return signedIn(account);
}

QCoro::Task<> LocalAuthClient::signOut()
{
    QPointer<LocalAuthClient> self(this);
    const std::shared_ptr<SqliteDatabase> database = m_database;
    // Cleared in the database first: if that fails, the exception leaves the user signed in both
    // there and in memory.
    co_await database->run(local_accounts::clearSession);
    ensureOpen(self);
    setCurrent(std::nullopt);
}

AuthUser LocalAuthClient::signedIn(const LocalAccount &account)
{
    const AuthUser user = account.user();
    setCurrent(user);
    return user;
}

void LocalAuthClient::setCurrent(const AuthState &state)
{
    // Signing in again as an identical user emits nothing.
    if (state == m_current)
        return;
    // Assigned before the signal, so that slots calling currentUser() see the new state.
    m_current = state;
    Q_EMIT authStateChanged();
}

} // namespace velmo

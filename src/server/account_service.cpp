#include "account_service.h"

#include "api_error.h"
#include "pg_pool.h"

#include "http/outbound_request.h"

#include "values/ids.h"
#include "values/platform_error.h"

#include <sodium.h>

namespace velmo::server {

namespace {

const QString kPassword = QStringLiteral("password");
const QString kGoogle = QStringLiteral("google");
constexpr int kTokenBytes = 32;
constexpr int kProviderTimeoutSeconds = 10;

const char *const kAccountColumns = "uid, email, display_name, photo_url";

ApiError authError(const QString &code, const QString &message)
{
    return ApiError(401, kindName(PlatformError::Kind::Authentication), message, code);
}

ApiError wrongCredentials()
{
    // One answer for an unknown e-mail and a wrong password.
    return authError(PlatformError::WrongCredentials, QStringLiteral("The e-mail address or the password is wrong"));
}

QString optionalText(const PgResult &rows, int row, int column)
{
    return rows.isNull(row, column) ? QString() : rows.text(row, column);
}

AccountUser userFrom(const PgResult &rows, int row)
{
    return {rows.text(row, 0), optionalText(rows, row, 2), rows.text(row, 1), optionalText(rows, row, 3)};
}

PgParams &textOrNull(PgParams &params, const QString &value)
{
    return value.isNull() ? params.null() : params.text(value);
}

QByteArray tokenHash(const QByteArray &token)
{
    QByteArray hash(crypto_generichash_BYTES, Qt::Uninitialized);
    crypto_generichash(reinterpret_cast<unsigned char *>(hash.data()), std::size_t(hash.size()),
                       reinterpret_cast<const unsigned char *>(token.constData()), std::size_t(token.size()), nullptr, 0);
    return hash;
}

// The token's raw bytes, or empty when it is not 64 hex digits.
QByteArray tokenBytes(const QString &token)
{
    if (token.size() != 2 * kTokenBytes)
        return {};
    for (QChar c : token) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return {};
    }
    return QByteArray::fromHex(token.toLatin1());
}

} // namespace

AccountService::AccountService(PgPool &pool, QUrl googleUserInfoUrl, std::chrono::seconds sessionLifetime)
    : m_pool(pool), m_userInfoUrl(std::move(googleUserInfoUrl)), m_sessionLifetime(sessionLifetime)
{
}

NewSession AccountService::startSession(const AccountUser &user)
{
    QByteArray token(kTokenBytes, Qt::Uninitialized);
    randombytes_buf(token.data(), std::size_t(token.size()));
    const QByteArray hash = tokenHash(token);
    const qint64 lifetime = m_sessionLifetime.count();
    m_pool.inTransaction([&](PgConnection &db) {
        db.exec("INSERT INTO sessions (token_hash, uid, expires_at) "
                "VALUES ($1, $2, now() + make_interval(secs => $3::bigint))",
                PgParams().bytes(hash).text(user.uid).integer(lifetime));
    });
    return {QString::fromLatin1(token.toHex()), user};
}

NewSession AccountService::signUp(const QString &email, const QString &password,
                                  [[maybe_unused]] const QString &clientAddress)
{
    const QString address = email.trimmed();
    if (!credentials::isValidEmail(address))
        throw authError(PlatformError::InvalidEmail, QStringLiteral("The e-mail address is not valid"));
    if (!credentials::isStrongEnough(password))
        throw authError(PlatformError::WeakPassword, QStringLiteral("The password must have at least %1 characters")
                                                         .arg(credentials::kMinimumPasswordLength));
    const QString key = credentials::emailKey(address);
    const auto taken = [](PgConnection &db, const QString &emailKey) {
        return db.exec("SELECT 1 FROM accounts WHERE provider = 'password' AND email_key = $1",
                       PgParams().text(emailKey)).rows() > 0;
    };
    const auto emailInUse = [] {
        return authError(PlatformError::EmailInUse, QStringLiteral("An account with this e-mail address exists already"));
    };
    // Refuse a taken address before spending time on the hash; the insert checks again.
    if (m_pool.inTransaction([&](PgConnection &db) { return taken(db, key); }))
        throw emailInUse();
    const std::optional<QByteArray> hash = credentials::hashPassword(password.toUtf8());
    if (!hash)
        throw ApiError(500, kindName(PlatformError::Kind::Internal), QStringLiteral("The password could not be protected"));
    AccountUser user{generateId(), QString(), address, QString()};
    try {
        m_pool.inTransaction([&](PgConnection &db) {
            db.exec("INSERT INTO accounts (uid, email, email_key, password_hash, provider) VALUES ($1, $2, $3, $4, $5)",
                    PgParams().text(user.uid).text(address).text(key).text(*hash).text(kPassword));
        });
    } catch (const PgError &error) {
        if (error.isUniqueViolation())
            throw emailInUse();
        throw;
    }
    return startSession(user);
}

void AccountService::checkAttempts(const QString &accountSubject, const QString &addressSubject)
{
    const bool tooMany = m_pool.inTransaction([&](PgConnection &db) {
        const char *count = "SELECT count(*) FROM sign_in_failures WHERE subject = $1 "
                            "AND failed_at > now() - make_interval(mins => $2::int)";
        const PgResult byAccount = db.exec(count, PgParams().text(accountSubject).integer(kFailureWindowMinutes));
        const PgResult byAddress = db.exec(count, PgParams().text(addressSubject).integer(kFailureWindowMinutes));
        return byAccount.bigint(0, 0) >= kMaxFailuresPerAccount || byAddress.bigint(0, 0) >= kMaxFailuresPerAddress;
    });
    if (tooMany)
        throw ApiError::tooManyAttempts();
}

void AccountService::recordFailure(const QString &accountSubject, const QString &addressSubject)
{
    m_pool.inTransaction([&](PgConnection &db) {
        db.exec("INSERT INTO sign_in_failures (subject) VALUES ($1), ($2)",
                PgParams().text(accountSubject).text(addressSubject));
        // Failures older than the window no longer count.
        db.exec("DELETE FROM sign_in_failures WHERE subject IN ($1, $2) "
                "AND failed_at < now() - make_interval(mins => $3::int)",
                PgParams().text(accountSubject).text(addressSubject).integer(kFailureWindowMinutes));
    });
}

NewSession AccountService::signIn(const QString &email, const QString &password, const QString &address)
{
    const QString trimmed = email.trimmed();
    if (!credentials::isValidEmail(trimmed))
        throw authError(PlatformError::InvalidEmail, QStringLiteral("The e-mail address is not valid"));
    const QString key = credentials::emailKey(trimmed);
    const QString accountSubject = QStringLiteral("account:") + key;
    const QString addressSubject = QStringLiteral("address:") + address;
    checkAttempts(accountSubject, addressSubject);

    struct Found {
        AccountUser user;
        QByteArray hash;
    };
    const std::optional<Found> found = m_pool.inTransaction([&](PgConnection &db) -> std::optional<Found> {
        const PgResult rows = db.exec(
            (QByteArray("SELECT ") + kAccountColumns
             + ", coalesce(password_hash, '') FROM accounts WHERE provider = 'password' AND email_key = $1")
                .constData(),
            PgParams().text(key));
        if (rows.rows() == 0)
            return std::nullopt;
        return Found{userFrom(rows, 0), rows.bytes(0, 4)};
    });
    if (!found || !credentials::verifyPassword(found->hash, password.toUtf8())) {
        recordFailure(accountSubject, addressSubject);
        throw wrongCredentials();
    }
    m_pool.inTransaction([&](PgConnection &db) {
        db.exec("DELETE FROM sign_in_failures WHERE subject = $1", PgParams().text(accountSubject));
    });
    return startSession(found->user);
}

ProviderProfile AccountService::fetchProfile(const QString &accessToken)
{
    const auto rejected = [](const QString &message) { return authError(PlatformError::ProviderRejected, message); };
    if (accessToken.isEmpty())
        throw rejected(QStringLiteral("Google gave no access token"));
    if (!credentials::isBearerToken(accessToken))
        throw rejected(QStringLiteral("The Google access token is malformed"));
    http::OutboundAnswer answer;
    try {
        answer = http::outboundGet(m_userInfoUrl,
                                   {{"Authorization", "Bearer " + accessToken.toStdString()}, {"Accept", "application/json"}},
                                   std::chrono::seconds(kProviderTimeoutSeconds));
    } catch (const std::exception &) {
        throw ApiError(502, kindName(PlatformError::Kind::Network), QStringLiteral("The identity provider cannot be reached"));
    }
    if (answer.status == 401 || answer.status == 403)
        throw rejected(QStringLiteral("Google refused the access token"));
    if (answer.status != 200)
        throw ApiError(502, kindName(PlatformError::Kind::Network),
                       QStringLiteral("The identity provider answered %1").arg(answer.status));
    const std::optional<ProviderProfile> profile =
        credentials::parseProviderProfile(QByteArray::fromStdString(answer.body));
    if (!profile)
        throw rejected(QStringLiteral("Google's answer named no account"));
    return *profile;
}

NewSession AccountService::signInWithGoogle(const QString &accessToken, const QString &address)
{
    const QString addressSubject = QStringLiteral("address:") + address;
    checkAttempts(addressSubject, addressSubject);
    ProviderProfile profile;
    try {
        profile = fetchProfile(accessToken);
    } catch (const ApiError &error) {
        if (error.status() == 401)
            recordFailure(addressSubject, addressSubject);
        throw;
    }
    // One account per subject: created on the first sign-in, brought up to date afterwards.
    const AccountUser user = m_pool.inTransaction([&](PgConnection &db) {
        PgParams params;
        params.text(generateId()).text(profile.email).text(credentials::emailKey(profile.email));
        textOrNull(params, profile.name);
        textOrNull(params, profile.picture);
        params.text(kGoogle).text(profile.subject);
        const PgResult rows = db.exec(
            (QByteArray("INSERT INTO accounts (uid, email, email_key, display_name, photo_url, provider, provider_subject) "
                        "VALUES ($1, $2, $3, $4, $5, $6, $7) ON CONFLICT (provider, provider_subject) DO UPDATE SET "
                        "email = excluded.email, email_key = excluded.email_key, display_name = excluded.display_name, "
                        "photo_url = excluded.photo_url RETURNING ")
             + kAccountColumns)
                .constData(),
            params);
        return userFrom(rows, 0);
    });
    return startSession(user);
}

void AccountService::signOut(const QString &token)
{
    const QByteArray raw = tokenBytes(token);
    if (raw.isEmpty())
        return;
    m_pool.inTransaction([&](PgConnection &db) {
        db.exec("UPDATE sessions SET revoked_at = now() WHERE token_hash = $1 AND revoked_at IS NULL",
                PgParams().bytes(tokenHash(raw)));
    });
}

QString AccountService::authenticate(const QString &token)
{
    const QByteArray raw = tokenBytes(token);
    if (raw.isEmpty())
        throw ApiError::unauthenticated(QStringLiteral("Sign in first"));
    const PgResult rows = m_pool.read([&](PgConnection &db) {
        return db.exec("SELECT uid FROM sessions WHERE token_hash = $1 AND revoked_at IS NULL AND expires_at > now()",
                       PgParams().bytes(tokenHash(raw)));
    });
    if (rows.rows() == 0)
        throw ApiError::unauthenticated(QStringLiteral("The session has ended; sign in again"));
    return rows.text(0, 0);
}

QSet<QString> AccountService::endedSessions(const QSet<QString> &tokens)
{
    QSet<QString> ended;
    QByteArray hashes = "{";
    QHash<QByteArray, QString> byHash;
    for (const QString &token : tokens) {
        const QByteArray raw = tokenBytes(token);
        if (raw.isEmpty()) {
            ended.insert(token);
            continue;
        }
        const QByteArray hash = tokenHash(raw);
        byHash.insert(hash, token);
        hashes += QByteArray(hashes.size() > 1 ? "," : "") + "\"\\\\x" + hash.toHex() + '"';
    }
    hashes += '}';
    if (byHash.isEmpty())
        return ended;
    const PgResult rows = m_pool.read([&](PgConnection &db) {
        return db.exec("SELECT token_hash FROM sessions WHERE token_hash = ANY($1::bytea[]) "
                       "AND revoked_at IS NULL AND expires_at > now()",
                       PgParams().text(hashes));
    });
    for (int r = 0; r < rows.rows(); ++r)
        byHash.remove(rows.bytes(r, 0));
    for (const QString &token : std::as_const(byHash))
        ended.insert(token);
    return ended;
}

AccountUser AccountService::user(const QString &uid)
{
    const PgResult rows = m_pool.read([&](PgConnection &db) {
        return db.exec((QByteArray("SELECT ") + kAccountColumns + " FROM accounts WHERE uid = $1").constData(),
                       PgParams().text(uid));
    });
    if (rows.rows() == 0)
        throw ApiError::unauthenticated(QStringLiteral("The account no longer exists"));
    return userFrom(rows, 0);
}

} // namespace velmo::server

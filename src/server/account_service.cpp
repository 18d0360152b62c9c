/*
 * Creates accounts, signs people in by password or through Google, and looks up, ends and purges
 * their sessions, all through m_pool. signUp, signIn and signInWithGoogle each have m_throttle
 * admit the attempt before the costly step (a password hash or a call to the provider), settle on
 * an AccountUser and hand it to startSession. The client gets a random token as hex while the
 * sessions table holds only its hash, so signOut, authenticate and endedSessions put a presented
 * token through tokenBytes and tokenHash before looking it up. Expiry is set and judged by the
 * database clock alone.
 */
#include "account_service.h"

#include "api_error.h"
#include "email_address.h"
#include "hashing_gate.h"
#include "password_rules.h"
#include "pg_pool.h"
#include "server_config.h"


#include "values/ids.h"
#include "values/platform_error.h"

#include <sodium.h>

namespace velmo::server {

namespace {

// Stored in accounts.provider. The queries in signUp and signIn spell 'password' out in their SQL,
// so a change here must be made there too.
const QString kPassword = QStringLiteral("password");
const QString kGoogle = QStringLiteral("google");
constexpr int kTokenBytes = 32;
// Rows deleted per statement when purging, so that no purge holds locks for long.
constexpr int kPurgeBatch = 5000;

// The order matters: userFrom reads these columns by index 0 to 3, and signIn appends the password
// hash as index 4. A column added here moves that index.
const char *const kAccountColumns = "uid, email, display_name, photo_url";

// Attempts per account are remembered for a day, so that a slow guesser stays
// slow; per address for an hour, so that an office behind one address is not
// held back by yesterday's typos.
AttemptThrottle::Rule accountRule(const QString &emailKey)
{
    // The prefixes keep the three kinds of subject apart in the one table behind m_throttle.
    // Sign-ups have their own, so that they and the sign-ins from the same address do not use up
    // each other's free attempts.
    return {QStringLiteral("account:") + emailKey, AccountService::kFreeAttemptsPerAccount, std::chrono::hours(24)};
}

AttemptThrottle::Rule addressRule(const QString &address)
{
    return {QStringLiteral("address:") + address, AccountService::kFreeAttemptsPerAddress, std::chrono::hours(1)};
}

AttemptThrottle::Rule signUpRule(const QString &address)
{
    return {QStringLiteral("sign-up:") + address, AccountService::kFreeSignUpsPerAddress, std::chrono::hours(1)};
}

ApiError authError(const QString &code, const QString &message)
{
    return ApiError(401, kindName(PlatformError::Kind::Authentication), message, code);
}

ApiError wrongCredentials()
{
    // One answer for an unknown e-mail and a wrong password.
    return authError(PlatformError::WrongCredentials, QStringLiteral("The e-mail address or the password is wrong"));
}

ApiError signUpClosed()
{
    // Built directly rather than through authError because the status is 403: signing in again
    // would not help.
    return ApiError(403, kindName(PlatformError::Kind::Authentication),
                    QStringLiteral("This server does not take new accounts; ask its administrator for one"),
                    QStringLiteral("sign-up-closed"));
}

ApiError invalidEmail()
{
    return authError(PlatformError::InvalidEmail, QStringLiteral("The e-mail address is not valid"));
}

// Turns a failed parse into the 401 for password sign-up and sign-in. signInWithGoogle calls
// parseEmailAddress itself, since there the address comes from the provider and needs another
// answer.
EmailAddress emailAddress(const QString &input)
{
    std::optional<EmailAddress> address = parseEmailAddress(input);
    if (!address)
        throw invalidEmail();
    return *address;
}

// Maps SQL NULL to a null QString, which AccountUser uses for "has none"; textOrNull is the way
// back.
QString optionalText(const PgResult &rows, int row, int column)
{
    return rows.isNull(row, column) ? QString() : rows.text(row, column);
}

AccountUser userFrom(const PgResult &rows, int row)
{
    // AccountUser lists displayName before email while kAccountColumns has email first, hence the
    // index order 0, 2, 1, 3.
    return {rows.text(row, 0), optionalText(rows, row, 2), rows.text(row, 1), optionalText(rows, row, 3)};
}

PgParams &textOrNull(PgParams &params, const QString &value)
{
    // Tests isNull, not isEmpty: an empty but non-null string is stored as empty text, not as
    // NULL.
    return value.isNull() ? params.null() : params.text(value);
}

// Unkeyed and fast, unlike a password hash: the input is 32 random bytes, so there is nothing to
// gain from slowing down guesses. The result must stay the same for the same token, or stored
// sessions could no longer be found.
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
        // Capital digits are refused as well; startSession hands out lower case, which is what
        // toHex writes. Checking first matters because fromHex skips invalid characters instead of
        // failing.
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return {};
    }
    return QByteArray::fromHex(token.toLatin1());
}

// The hash of a password nobody knows, made with the parameters of real ones.
QByteArray dummyHash(HashingGate &hashing)
{
    // The random secret is dropped on return, so only its hash lives on, for signIn to verify
    // against when it has no real one.
    QByteArray secret(kTokenBytes, Qt::Uninitialized);
    randombytes_buf(secret.data(), std::size_t(secret.size()));
    const std::optional<QByteArray> hash = hashing.hash(secret);
    if (!hash)
        throw std::runtime_error("cannot hash a password: out of memory");
    return *hash;
}

} // namespace

AccountService::Settings AccountService::Settings::from(const ServerConfig &config)
{
    Settings settings;
    // The cast to whole seconds drops any fraction; startSession passes the count to make_interval
    // as a bigint.
    settings.sessionLifetime = std::chrono::duration_cast<std::chrono::seconds>(config.sessionLifetime);
    settings.openSignUp = config.openSignUp;
    settings.google.tokenInfoUrl = config.googleTokenInfoUrl;
    settings.google.userInfoUrl = config.googleUserInfoUrl;
    settings.google.clientId = config.googleClientId;
    settings.google.timeout = config.googleTimeout;
    return settings;
}

// The settings parameter has been moved from by the time m_google is built, so m_google reads
// m_settings, which therefore has to be declared before it. Making m_dummyHash costs one full
// password hash, and a failure there makes the constructor throw.
AccountService::AccountService(PgPool &pool, HashingGate &hashing, Settings settings)
    : m_pool(pool), m_hashing(hashing), m_settings(std::move(settings)), m_throttle(pool),
      m_google(m_settings.google), m_dummyHash(dummyHash(hashing))
{
}

// The last step of every way in. It trusts the caller to have proved who the user is and checks
// nothing itself. The token exists in clear only in the returned value, so it cannot be read back
// from the database later.
NewSession AccountService::startSession(const AccountUser &user)
{
    QByteArray token(kTokenBytes, Qt::Uninitialized);
    randombytes_buf(token.data(), std::size_t(token.size()));
    const QByteArray hash = tokenHash(token);
    const qint64 lifetime = m_settings.sessionLifetime.count();
    m_pool.inTransaction([&](PgConnection &db) {
        db.exec("INSERT INTO sessions (token_hash, uid, expires_at) "
                "VALUES ($1, $2, now() + make_interval(secs => $3::bigint))",
                PgParams().bytes(hash).text(user.uid).integer(lifetime));
    });
    return {QString::fromLatin1(token.toHex()), user};
}

// Cheap checks come first: closed sign-up, a malformed address or a weak password is refused
// before the throttle and so uses up no attempt. The account is inserted in one transaction and
// its session in another, so if startSession fails the account remains and its owner can sign in
// normally.
NewSession AccountService::signUp(const QString &email, const QString &password, const QString &address)
{
    if (!m_settings.openSignUp)
        throw signUpClosed();
    const EmailAddress parsed = emailAddress(email);
    if (const std::optional<QString> problem = password_rules::problemWith(password))
        throw authError(PlatformError::WeakPassword, *problem);
    // Every attempt counts, taken addresses included: each costs a hash or
    // tells whether an address has an account.
    m_throttle.admit({signUpRule(address)});
    const auto taken = [](PgConnection &db, const QString &emailKey) {
        return db.exec("SELECT 1 FROM accounts WHERE provider = 'password' AND email_key = $1",
                       PgParams().text(emailKey)).rows() > 0;
    };
    // The desktop tells the person that the address has an account already; the
    // throttle above keeps this from listing addresses in bulk.
    const auto emailInUse = [] {
        return authError(PlatformError::EmailInUse, QStringLiteral("An account with this e-mail address exists already"));
    };
    // Refuse a taken address before spending time on the hash; the insert checks again.
    if (m_pool.inTransaction([&](PgConnection &db) { return taken(db, parsed.key); }))
        throw emailInUse();
    const std::optional<QByteArray> hash = m_hashing.hash(password.toUtf8());
    if (!hash)
        throw ApiError(500, kindName(PlatformError::Kind::Internal), QStringLiteral("The password could not be protected"));
    AccountUser user{generateId(), QString(), parsed.text, QString()};
    try {
        m_pool.inTransaction([&](PgConnection &db) {
            db.exec("INSERT INTO accounts (uid, email, email_key, password_hash, provider) VALUES ($1, $2, $3, $4, $5)",
                    PgParams().text(user.uid).text(user.email).text(parsed.key).text(*hash).text(kPassword));
        });
    } catch (const PgError &error) {
        if (error.isUniqueViolation())
            throw emailInUse();
        throw;
    }
    return startSession(user);
}

NewSession AccountService::signIn(const QString &email, const QString &password, const QString &address)
{
    const EmailAddress parsed = emailAddress(email);
    // No account has a longer one: refused without hashing megabytes.
    if (!password_rules::fitsLength(password))
        throw wrongCredentials();
    // Keyed by the address typed in, whether or not an account has it, so that a 429 does not tell
    // which addresses exist.
    const AttemptThrottle::Rule perAccount = accountRule(parsed.key);
    const AttemptThrottle::Rule perAddress = addressRule(address);
    m_throttle.admit({perAccount, perAddress});

    struct Found {
        AccountUser user;
        QByteArray hash;
    };
    const std::optional<Found> found = m_pool.inTransaction([&](PgConnection &db) -> std::optional<Found> {
        // The coalesce turns a missing hash into an empty one, which below counts as an unknown
        // account and is checked against m_dummyHash.
        const PgResult rows = db.exec(
            (QByteArray("SELECT ") + kAccountColumns
             + ", coalesce(password_hash, '') FROM accounts WHERE provider = 'password' AND email_key = $1")
                .constData(),
            PgParams().text(parsed.key));
        if (rows.rows() == 0)
            return std::nullopt;
        return Found{userFrom(rows, 0), rows.bytes(0, 4)};
    });
    // An unknown e-mail costs a hash as well, so that the time of the answer
    // does not tell which addresses have accounts.
    const bool known = found && !found->hash.isEmpty();
    const bool right = m_hashing.verify(known ? found->hash : m_dummyHash, password.toUtf8());
    // Both parts are needed: known guards found->user below, and a match against m_dummyHash must
    // never sign anyone in.
    if (!known || !right)
        throw wrongCredentials();
    // The account's count is wiped, but the address only gets this one attempt back. Clearing the
    // address too would let one good sign-in erase the failures counted there against other
    // accounts.
    m_throttle.clear(perAccount.subject);
    m_throttle.forgive(perAddress);
    return startSession(found->user);
}

// The attempt is counted before the provider is asked and taken back once the account is stored. A
// refused token, an invalid e-mail address from the provider or closed sign-up therefore leaves it
// counted against the address.
NewSession AccountService::signInWithGoogle(const QString &accessToken, const QString &address)
{
    const AttemptThrottle::Rule perAddress = addressRule(address);
    m_throttle.admit({perAddress});
    ProviderProfile profile;
    try {
        profile = m_google.check(accessToken);
    } catch (const ApiError &error) {
        // Only a refused token is a guess; an unreachable or busy provider is not the caller's doing.
        if (error.status() != 401)
            m_throttle.forgive(perAddress);
        throw;
    }
    const std::optional<EmailAddress> email = parseEmailAddress(profile.email);
    if (!email)
        throw authError(PlatformError::ProviderRejected, QStringLiteral("The Google account's e-mail address is not valid"));
    // May throw signUpClosed, when sign-up is closed and the subject has no account yet.
    const AccountUser user = storeGoogleAccount(profile, email->text, email->key);
    m_throttle.forgive(perAddress);
    return startSession(user);
}

// One account per subject: created on the first sign-in (while sign-up is
// open), brought up to date afterwards.
AccountUser AccountService::storeGoogleAccount(const ProviderProfile &profile, const QString &email, const QString &emailKey)
{
    // RETURNING gives the row as it now stands, so a returning person gets the uid the account
    // already had, and zero rows mean that nothing was updated.
    const QByteArray returning = QByteArray(" RETURNING ") + kAccountColumns;
    const PgResult rows = m_pool.inTransaction([&](PgConnection &db) {
        PgParams params;
        // Both statements share these six parameters, so their order fixes $1 to $6 in each. The
        // insert's column list puts uid last to match.
        params.text(email).text(emailKey);
        textOrNull(params, profile.name);
        textOrNull(params, profile.picture);
        params.text(kGoogle).text(profile.subject);
        if (!m_settings.openSignUp)
            return db.exec((QByteArray("UPDATE accounts SET email = $1, email_key = $2, display_name = $3, photo_url = $4 "
                                       "WHERE provider = $5 AND provider_subject = $6")
                            + returning)
                               .constData(),
                           params);
        // Added only for the insert, because the update has no $7. On a conflict the new id is
        // dropped: uid is not in the SET list, so an account keeps its own.
        params.text(generateId());
        return db.exec(
            (QByteArray("INSERT INTO accounts (email, email_key, display_name, photo_url, provider, provider_subject, uid) "
                        "VALUES ($1, $2, $3, $4, $5, $6, $7) ON CONFLICT (provider, provider_subject) DO UPDATE SET "
                        "email = excluded.email, email_key = excluded.email_key, display_name = excluded.display_name, "
                        "photo_url = excluded.photo_url")
             + returning)
                .constData(),
            params);
    });
    if (rows.rows() == 0)
        throw signUpClosed();
    return userFrom(rows, 0);
}

// A malformed token cannot belong to a session and is passed over in silence. The test on
// revoked_at keeps the time of the first sign-out when the call is repeated.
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
    // Unknown, signed-out and expired tokens all come back as no row and get the same answer.
    // Looking a session up does not extend it.
    const PgResult rows = m_pool.read([&](PgConnection &db) {
        return db.exec("SELECT uid FROM sessions WHERE token_hash = $1 AND revoked_at IS NULL AND expires_at > now()",
                       PgParams().bytes(tokenHash(raw)));
    });
    if (rows.rows() == 0)
        throw ApiError::unauthenticated(QStringLiteral("The session has ended; sign in again"));
    return rows.text(0, 0);
}

// Asks the database which sessions are still live and takes those away from the tokens given; what
// is left has ended. This way a session whose row was purged counts as ended too.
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
        // Builds a PostgreSQL array literal such as {"\\xab12","\\xcd34"} (hashes shortened).
        // Inside the quotes the array parser reduces the doubled backslash to one, leaving \xab12,
        // the hex form of bytea. A size above 1 means an element already follows the brace, so a
        // comma is due.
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

// A missing account gives a 401 rather than a 404, so a client whose account is gone is treated as
// not signed in.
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

void AccountService::purgeExpired()
{
    // An ended session is refused whether its row is there or not: the row can go at once.
    qint64 deleted = 0;
    // Each round is its own transaction and releases its locks before the next. A round that
    // deletes fewer than kPurgeBatch rows was the last: 12000 rows go as 5000, 5000 and 2000,
    // while exactly 5000 take a second round that deletes none.
    do {
        deleted = m_pool.inTransaction([](PgConnection &db) {
            return db.exec("DELETE FROM sessions WHERE token_hash IN (SELECT token_hash FROM sessions "
                           "WHERE expires_at <= now() OR revoked_at IS NOT NULL LIMIT $1)",
                           PgParams().integer(kPurgeBatch))
                .affected();
        });
    } while (deleted == kPurgeBatch);
    m_throttle.purge();
}

} // namespace velmo::server

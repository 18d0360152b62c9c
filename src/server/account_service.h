#pragma once

#include "attempt_throttle.h"
#include "google_token_check.h"

#include <QSet>
#include <QString>
#include <QUrl>

#include <chrono>

namespace velmo::server {

class HashingGate;
class PgPool;
struct ServerConfig;

struct AccountUser {
    QString uid;
    QString displayName; // null when the account has none
    QString email;
    QString photoUrl;    // null when the account has none
};

// A new session: the token the client presents from now on (64 hex digits of
// 32 random bytes; only its hash is stored) and the account.
struct NewSession {
    QString token;
    AccountUser user;
};

// Accounts and sessions in PostgreSQL.
//
// - Passwords: argon2id hashes, computed a few at a time (HashingGate); a
//   password account per e-mail key (parseEmailAddress: NFKC, case-folded, no
//   look-alike scripts). Signing in with an unknown e-mail checks the password
//   against a dummy hash, so that both answers take as long.
// - Google: the server asks Google itself whether the access token was issued
//   to its client id for a verified e-mail (GoogleTokenCheck) and keeps one
//   account per provider subject.
// - Guessing is slowed down (AttemptThrottle): sign-in attempts per account and
//   per client address, sign-ups per client address. The client address is the
//   one the HTTP layer determined (a forwarding header only from trusted proxies).
// - Sessions expire after the configured lifetime and end on sign-out.
class AccountService {
public:
    struct Settings {
        std::chrono::seconds sessionLifetime{std::chrono::hours(24 * 30)};
        // Whether anyone may create a password account.
        bool openSignUp = true;
        GoogleTokenCheck::Settings google;

        static Settings from(const ServerConfig &config);
    };

    // Attempts that go through at once before the waits start.
    static constexpr int kFreeAttemptsPerAccount = 5;
    static constexpr int kFreeAttemptsPerAddress = 20;
    static constexpr int kFreeSignUpsPerAddress = 10;

    AccountService(PgPool &pool, HashingGate &hashing, Settings settings);

    NewSession signUp(const QString &email, const QString &password, const QString &address);
    NewSession signIn(const QString &email, const QString &password, const QString &address);
    NewSession signInWithGoogle(const QString &accessToken, const QString &address);
    // Ends the session of that token; an unknown or ended one is no error.
    void signOut(const QString &token);
    // The uid of a live session; throws ApiError(401) for anything else.
    QString authenticate(const QString &token);
    // Of these tokens, the ones whose session is no longer live (in one query).
    QSet<QString> endedSessions(const QSet<QString> &tokens);
    AccountUser user(const QString &uid);
    // Deletes ended sessions (expired or signed out) and the attempt counts of
    // subjects that have been quiet for long. Run now and then.
    void purgeExpired();

private:
    NewSession startSession(const AccountUser &user);
    AccountUser storeGoogleAccount(const ProviderProfile &profile, const QString &email, const QString &emailKey);

    PgPool &m_pool;
    HashingGate &m_hashing;
    const Settings m_settings;
    AttemptThrottle m_throttle;
    GoogleTokenCheck m_google;
    // What an unknown e-mail's password is checked against.
    const QByteArray m_dummyHash;
};

} // namespace velmo::server

#pragma once

#include "auth/credentials.h"

#include <QSet>
#include <QString>
#include <QUrl>

#include <chrono>

namespace velmo::server {

class PgPool;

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
// - Passwords: argon2id hashes; a password account per e-mail (case-insensitive).
// - Google: the server asks the configured user-info address with the access
//   token itself and keeps one account per provider subject.
// - Sign-in failures are counted per account and per client address; past the
//   limit within the window every attempt is refused with "Too many attempts,
//   try again later" (ApiError 429) before the password is even checked.
// - Sessions expire after the configured lifetime and end on sign-out.
class AccountService {
public:
    static constexpr int kMaxFailuresPerAccount = 5;
    static constexpr int kMaxFailuresPerAddress = 20;
    static constexpr int kFailureWindowMinutes = 15;

    AccountService(PgPool &pool, QUrl googleUserInfoUrl, std::chrono::seconds sessionLifetime);

    NewSession signUp(const QString &email, const QString &password, const QString &clientAddress);
    NewSession signIn(const QString &email, const QString &password, const QString &address);
    NewSession signInWithGoogle(const QString &accessToken, const QString &address);
    // Ends the session of that token; an unknown or ended one is no error.
    void signOut(const QString &token);
    // The uid of a live session; throws ApiError(401) for anything else.
    QString authenticate(const QString &token);
    // Of these tokens, the ones whose session is no longer live (in one query).
    QSet<QString> endedSessions(const QSet<QString> &tokens);
    AccountUser user(const QString &uid);

private:
    NewSession startSession(const AccountUser &user);
    void checkAttempts(const QString &accountSubject, const QString &addressSubject);
    void recordFailure(const QString &accountSubject, const QString &addressSubject);
    ProviderProfile fetchProfile(const QString &accessToken);

    PgPool &m_pool;
    const QUrl m_userInfoUrl;
    const std::chrono::seconds m_sessionLifetime;
};

} // namespace velmo::server

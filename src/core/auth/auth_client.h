#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace velmo {

// The signed-in account as the authentication client sees it. displayName and
// photoUrl are null strings when the account has none.
struct AuthUser {
    QString uid;
    QString displayName;
    QString email;
    QString photoUrl;
    bool operator==(const AuthUser &) const = default;
};

using AuthState = std::optional<AuthUser>;

// Sign-in and sign-out. Failures throw PlatformError; authentication failures
// have kind Authentication and one of the codes declared there.
class AuthClient : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual AuthState currentUser() const = 0;
    virtual QCoro::Task<AuthUser> signInWithEmail(QString email, QString password) = 0;
    // Creates the account and signs it in.
    virtual QCoro::Task<AuthUser> createAccount(QString email, QString password) = 0;
    // Exchanges a Google OAuth access token for the provider's user info and signs
    // in the one account that belongs to that provider subject.
    virtual QCoro::Task<AuthUser> signInWithGoogleAccessToken(QString accessToken) = 0;
    virtual QCoro::Task<> signOut() = 0;

    // False when a sign-in lasts only for this run: the place that keeps it
    // between runs (the system keychain) cannot be reached.
    virtual bool keepsSessionAcrossRestarts() const { return true; }
    // Why the session kept from the last run could not be restored at the start
    // (it had ended, or the server could not be reached); empty when nothing went wrong.
    virtual QString restoreProblem() const { return {}; }

    // The sign-in state stream: the present state first (delivered from the event
    // loop, never synchronously), then every change, until context is destroyed.
    void watchAuthState(QObject *context, std::function<void(const AuthState &)> observer);

Q_SIGNALS:
    void authStateChanged();
    // Emitted once, the first time a sign-in could not be kept for the next run.
    void sessionNotKept();
    // The server ended the session while signed in (expired or revoked); the
    // sign-in state changes right after.
    void sessionEnded(const QString &reason);
};

} // namespace velmo

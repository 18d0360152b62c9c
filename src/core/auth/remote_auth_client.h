#pragma once

#include "auth/auth_client.h"

#include <memory>

namespace velmo {

class ApiClient;
class SessionVault;

// Accounts on a Velmo team server. A sign-in gives a session token, which the
// client presents with every request and keeps in the system keychain, so the
// session survives a restart; sign-out ends it on the server and removes it
// from the keychain. When the server stops accepting the token (expired or
// revoked elsewhere) the client signs out by itself.
class RemoteAuthClient : public AuthClient {
    Q_OBJECT
public:
    // Restores the kept session, if the server still accepts it. An unreachable
    // server leaves nobody signed in (the kept token stays for the next start).
    static QCoro::Task<std::shared_ptr<RemoteAuthClient>> open(std::shared_ptr<ApiClient> api,
                                                               std::shared_ptr<SessionVault> vault);
    ~RemoteAuthClient() override;

    AuthState currentUser() const override { return m_current; }
    QCoro::Task<AuthUser> signInWithEmail(QString email, QString password) override;
    QCoro::Task<AuthUser> createAccount(QString email, QString password) override;
    QCoro::Task<AuthUser> signInWithGoogleAccessToken(QString accessToken) override;
    // Ends the session on the server (when it can be reached) and forgets it
    // here in any case; never fails.
    QCoro::Task<> signOut() override;

    // False once the keychain could not be reached (looking for a kept session
    // at the start, or keeping a new one): the session lasts for this run.
    bool keepsSessionAcrossRestarts() const override;
    QString restoreProblem() const override { return m_restoreProblem; }

    static inline const QString kSessionEnded = QStringLiteral("Your session has ended. Please sign in again.");

private:
    RemoteAuthClient(std::shared_ptr<ApiClient> api, std::shared_ptr<SessionVault> vault);
    // The answer of a sign-in route: keep the token, become signed in.
    QCoro::Task<AuthUser> startSession(QString route, QCborMap body);
    void setCurrent(const AuthState &state);
    void forgetSession();

    const std::shared_ptr<ApiClient> m_api;
    const std::shared_ptr<SessionVault> m_vault;
    AuthState m_current;
    bool m_toldNotKept = false;
    QString m_restoreProblem;
};

} // namespace velmo

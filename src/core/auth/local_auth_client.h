#pragma once

#include "auth/auth_client.h"
#include "auth/credentials.h"

#include <QUrl>

#include <chrono>
#include <memory>

class QNetworkAccessManager;

namespace velmo {

class SqliteDatabase;
struct LocalAccount;

// Accounts kept in this machine's database: e-mail and password accounts
// (argon2id hashes) and one account per Google subject. The signed-in account
// stays signed in across restarts until signOut().
class LocalAuthClient : public AuthClient {
    Q_OBJECT
public:
    static constexpr int kMinimumPasswordLength = credentials::kMinimumPasswordLength;

    // Opens the client on the database and restores the signed-in account.
    // googleUserInfoUrl: where Google access tokens are exchanged for the user's
    // profile (Google's own address when empty).
    static QCoro::Task<std::shared_ptr<LocalAuthClient>> open(std::shared_ptr<SqliteDatabase> database,
                                                              QUrl googleUserInfoUrl = {});
    ~LocalAuthClient() override;

    AuthState currentUser() const override;
    QCoro::Task<AuthUser> signInWithEmail(QString email, QString password) override;
    QCoro::Task<AuthUser> createAccount(QString email, QString password) override;
    QCoro::Task<AuthUser> signInWithGoogleAccessToken(QString accessToken) override;
    QCoro::Task<> signOut() override;

    // How long the identity provider may take to answer.
    void setNetworkTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

    // See credentials::isValidEmail.
    static bool isValidEmail(const QString &email);

private:
    LocalAuthClient(std::shared_ptr<SqliteDatabase> database, QUrl googleUserInfoUrl);
    AuthUser signedIn(const LocalAccount &account);
    void setCurrent(const AuthState &state);

    std::shared_ptr<SqliteDatabase> m_database;
    QUrl m_userInfoUrl;
    QNetworkAccessManager *m_network;
    AuthState m_current;
    std::chrono::milliseconds m_timeout{30000};
};

} // namespace velmo

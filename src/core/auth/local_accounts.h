#pragma once

#include "auth/auth_client.h"
#include "auth/credentials.h"

#include <QString>

#include <optional>

struct sqlite3;

namespace velmo {

// One row of the accounts table.
struct LocalAccount {
    QString uid;
    QString email;
    QString passwordHash;
    QString displayName;
    QString photoUrl;

    AuthUser user() const { return AuthUser{uid, displayName, email, photoUrl}; }
};

// The SQL over the accounts and session tables. Every function runs on the
// database's worker thread (inside SqliteDatabase::run) and throws PlatformError.
namespace local_accounts {

// "e-mail" as the unique key of a password account: trimmed and lower-cased.
QString emailKey(const QString &email);

// The password account of that e-mail key.
std::optional<LocalAccount> findPasswordAccount(sqlite3 *db, const QString &emailKey);
// Adds a password account and makes it the signed-in one, in one transaction.
// Throws Authentication/EmailInUse when a password account has that e-mail already.
LocalAccount createPasswordAccount(sqlite3 *db, const QString &email, const QString &passwordHash);
// The one account of that Google subject, created on its first sign-in and
// brought up to date with the profile afterwards; it becomes the signed-in one.
LocalAccount signInProviderAccount(sqlite3 *db, const QString &provider, const ProviderProfile &profile);

// The signed-in account kept across restarts.
std::optional<LocalAccount> sessionAccount(sqlite3 *db);
void setSession(sqlite3 *db, const QString &uid);
void clearSession(sqlite3 *db);

} // namespace local_accounts

} // namespace velmo

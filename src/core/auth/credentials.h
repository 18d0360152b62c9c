#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace velmo {

// What the provider says about the person behind a Google sign-in.
struct ProviderProfile {
    QString subject;
    QString email;
    QString name;
    QString picture;
};

// Checks and protections shared by every place that keeps accounts (this
// machine's database and the team server).
namespace credentials {

inline constexpr int kMinimumPasswordLength = 6;

// One "@" between a local part and a domain of at least two labels, no spaces
// or control characters, at most 254 characters.
bool isValidEmail(const QString &email);
// At least kMinimumPasswordLength characters (code points).
bool isStrongEnough(const QString &password);
// "e-mail" as the unique key of a password account: trimmed and lower-cased.
QString emailKey(const QString &email);

// argon2id (libsodium's interactive limits); slow by design, call it off the UI
// thread. The password bytes are wiped. nullopt when memory ran out.
std::optional<QByteArray> hashPassword(QByteArray password);
bool verifyPassword(QByteArray hash, QByteArray password);

// RFC 6750 b64token: anything else cannot be a bearer token (and could break the header).
bool isBearerToken(const QString &token);

// The user-info answer of the identity provider ("sub", "email", "name",
// "picture"); nullopt when it is not a JSON object with a subject. Absent or
// empty members give null strings.
std::optional<ProviderProfile> parseProviderProfile(const QByteArray &json);

} // namespace credentials

} // namespace velmo

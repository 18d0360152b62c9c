/*
 * Checks, normalises and hashes account credentials and reads an identity provider's profile
 * answer. The text checks return booleans, while hashing and profile parsing report failure as an
 * empty optional. The string hashPassword returns is the one verifyPassword takes as its hash.
 */
#include "auth/credentials.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <sodium.h>

namespace velmo::credentials {

bool isValidEmail(const QString &email)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[^\\s@\\p{Cc}]+@[^\\s@.\\p{Cc}]+(\\.[^\\s@.\\p{Cc}]+)+$"));
    return email.size() <= 254 && pattern.match(email).hasMatch();
}

bool isStrongEnough(const QString &password)
{
    // UCS-4 counts a character outside the basic plane once, where QString::size() would count two
    // surrogates.
    return password.toUcs4().size() >= kMinimumPasswordLength;
}

QString emailKey(const QString &email)
{
    return email.trimmed().toLower();
}

std::optional<QByteArray> hashPassword(QByteArray password)
{
    char hash[crypto_pwhash_STRBYTES];
    const int rc = crypto_pwhash_str(hash, password.constData(), static_cast<unsigned long long>(password.size()),
                                     crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE);
    sodium_memzero(password.data(), static_cast<size_t>(password.size()));
    if (rc != 0)
        return std::nullopt;
    // The hash is zero-terminated text that carries its own salt and cost settings, so
    // verifyPassword needs no other stored value.
    return QByteArray(hash);
}

bool verifyPassword(QByteArray hash, QByteArray password)
{
    // An empty hash matches no password; the short circuit returns false before libsodium is
    // called.
    const bool ok = !hash.isEmpty()
        && crypto_pwhash_str_verify(hash.constData(), password.constData(),
                                    static_cast<unsigned long long>(password.size()))
            == 0;
    sodium_memzero(password.data(), static_cast<size_t>(password.size()));
    return ok;
}

bool isBearerToken(const QString &token)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9\\-._~+/]+=*$"));
    // Padding may stand only at the end: "abc==" passes, "a=b" and an empty token do not.
    return token.size() <= 8192 && pattern.match(token).hasMatch();
}

namespace {
// A text member, or a null string when it is absent, empty or not text.
QString optionalText(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString() || value.toString().isEmpty())
        return {};
    return value.toString();
}
} // namespace

std::optional<ProviderProfile> parseProviderProfile(const QByteArray &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    ProviderProfile profile;
    profile.subject = optionalText(object, QStringLiteral("sub"));
    // signInProviderAccount finds accounts by subject, so a missing, empty or numeric "sub"
    // rejects the whole profile.
    if (profile.subject.isEmpty())
        return std::nullopt;
    profile.email = optionalText(object, QStringLiteral("email"));
    profile.name = optionalText(object, QStringLiteral("name"));
    profile.picture = optionalText(object, QStringLiteral("picture"));
    return profile;
}

} // namespace velmo::credentials

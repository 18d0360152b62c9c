#pragma once

#include <QString>
#include <exception>

namespace velmo {

// The one error type every platform call throws. Its kind says what went wrong;
// the code narrows authentication failures down for the screens.
class PlatformError : public std::exception {
public:
    enum class Kind { Authentication, NotFound, Permission, Network, Invalid, Internal };

    // Codes of authentication failures.
    static inline const QString WrongCredentials = QStringLiteral("wrong-credentials");
    static inline const QString EmailInUse = QStringLiteral("email-already-in-use");
    static inline const QString WeakPassword = QStringLiteral("weak-password");
    static inline const QString InvalidEmail = QStringLiteral("invalid-email");
    static inline const QString NotSignedIn = QStringLiteral("not-signed-in");
    static inline const QString ProviderRejected = QStringLiteral("provider-rejected");
    // The consent in the browser was not finished in the time given to it.
    static inline const QString ConsentTimedOut = QStringLiteral("consent-timed-out");
    // The team server refuses sign-ins for a while after repeated failures.
    static inline const QString TooManyAttempts = QStringLiteral("too-many-attempts");

    PlatformError(Kind kind, QString message, QString code = {});

    Kind kind() const noexcept { return m_kind; }
    const QString &message() const noexcept { return m_message; }
    const QString &code() const noexcept { return m_code; }
    bool isAuthentication() const noexcept { return m_kind == Kind::Authentication; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    Kind m_kind;
    QString m_message;
    QString m_code;
    QByteArray m_what;
};

QString kindName(PlatformError::Kind kind);
// The kind kindName names; Internal for a name it never gives.
PlatformError::Kind kindFromName(const QString &name);

} // namespace velmo

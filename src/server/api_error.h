#pragma once

#include "values/platform_error.h"

#include <QString>

#include <chrono>
#include <exception>

namespace velmo::server {

// A refusal or failure on its way to the client: the HTTP status, the kind the
// desktop turns back into a PlatformError, a code for authentication failures
// and a short reason. Messages never carry secrets or SQL.
class ApiError : public std::exception {
public:
    ApiError(int status, QString kind, QString message, QString code = {});

    static ApiError invalid(const QString &message);          // 400
    static ApiError unauthenticated(const QString &message);  // 401
    static ApiError permission(const QString &message);       // 403
    static ApiError notFound(const QString &message);         // 404
    static ApiError tooLarge(const QString &message);         // 413
    static ApiError tooManyAttempts();                        // 429
    // 429 saying when to try again; the answer carries Retry-After.
    static ApiError tooManyAttempts(std::chrono::seconds retryAfter);
    static ApiError unavailable(const QString &message);      // 503
    // The kind of a PlatformError, with its status.
    static ApiError from(const PlatformError &error);

    int status() const noexcept { return m_status; }
    const QString &kind() const noexcept { return m_kind; }
    const QString &message() const noexcept { return m_message; }
    const QString &code() const noexcept { return m_code; }
    // Seconds the client should wait before trying again (Retry-After); 0: no advice.
    qint64 retryAfterSeconds() const noexcept { return m_retryAfter.count(); }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    int m_status;
    QString m_kind;
    QString m_message;
    QString m_code;
    QByteArray m_what;
    std::chrono::seconds m_retryAfter{0};
};

} // namespace velmo::server

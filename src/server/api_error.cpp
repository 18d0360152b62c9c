/*
 * Builds the errors the server answers with, pairing each HTTP status with the kind name that the
 * client reads. The named factories fix that pair and leave the message to the caller, and from()
 * maps a PlatformError onto them by its kind.
 */
#include "api_error.h"

namespace velmo::server {

// m_what is made from m_message, since the parameter has been moved from; m_message must stay
// declared before it. It is stored because what() returns a pointer into it.
ApiError::ApiError(int status, QString kind, QString message, QString code)
    : m_status(status), m_kind(std::move(kind)), m_message(std::move(message)), m_code(std::move(code)),
      m_what(m_message.toUtf8())
{
}

ApiError ApiError::invalid(const QString &message)
{
    return ApiError(400, kindName(PlatformError::Kind::Invalid), message);
}

ApiError ApiError::unauthenticated(const QString &message)
{
    return ApiError(401, kindName(PlatformError::Kind::Authentication), message, PlatformError::NotSignedIn);
}

ApiError ApiError::permission(const QString &message)
{
    return ApiError(403, kindName(PlatformError::Kind::Permission), message);
}

ApiError ApiError::notFound(const QString &message)
{
    return ApiError(404, kindName(PlatformError::Kind::NotFound), message);
}

ApiError ApiError::tooLarge(const QString &message)
{
    return ApiError(413, kindName(PlatformError::Kind::Invalid), message);
}

ApiError ApiError::tooManyAttempts()
{
    return ApiError(429, kindName(PlatformError::Kind::Authentication),
                    QStringLiteral("Too many attempts, try again later"), QStringLiteral("too-many-attempts"));
}

ApiError ApiError::tooManyAttempts(std::chrono::seconds retryAfter)
{
    const qint64 seconds = retryAfter.count();
    // Minutes are rounded up so that nobody is told to come back too early: 90 stays "90 seconds",
    // 91 gives (91 + 59) / 60 = 2 minutes, 121 gives 3.
    const QString when = seconds <= 90 ? QStringLiteral("%1 seconds").arg(seconds)
                                       : QStringLiteral("%1 minutes").arg((seconds + 59) / 60);
    ApiError error(429, kindName(PlatformError::Kind::Authentication),
                   QStringLiteral("Too many attempts, try again in %1").arg(when), QStringLiteral("too-many-attempts"));
    error.m_retryAfter = retryAfter;
    return error;
}

ApiError ApiError::unavailable(const QString &message)
{
    return ApiError(503, kindName(PlatformError::Kind::Network), message);
}

ApiError ApiError::from(const PlatformError &error)
{
    switch (error.kind()) {
    case PlatformError::Kind::Authentication:
        // Not unauthenticated(), which would replace the error's own code with NotSignedIn. The
        // other kinds pass on only their message.
        return ApiError(401, kindName(error.kind()), error.message(), error.code());
    case PlatformError::Kind::NotFound:
        return notFound(error.message());
    case PlatformError::Kind::Permission:
        return permission(error.message());
    case PlatformError::Kind::Network:
        return unavailable(error.message());
    case PlatformError::Kind::Invalid:
        return invalid(error.message());
    case PlatformError::Kind::Internal:
        break;
    }
    return ApiError(500, kindName(PlatformError::Kind::Internal), error.message());
}

} // namespace velmo::server

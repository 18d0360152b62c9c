/*
 * Builds the error's printable text and maps its kinds to names and back. The two mappings must
 * stay in step, since kindFromName() searches by calling kindName().
 */
#include "values/platform_error.h"

namespace velmo {

PlatformError::PlatformError(Kind kind, QString message, QString code)
    : m_kind(kind), m_message(std::move(message)), m_code(std::move(code))
{
    // Built here and kept because what() is noexcept and returns a pointer into it. It reads
    // m_message, as the parameter has already been moved from.
    m_what = (kindName(m_kind) + QStringLiteral(": ") + m_message).toUtf8();
}

QString kindName(PlatformError::Kind kind)
{
    switch (kind) {
    case PlatformError::Kind::Authentication: return QStringLiteral("authentication");
    case PlatformError::Kind::NotFound: return QStringLiteral("not found");
    case PlatformError::Kind::Permission: return QStringLiteral("permission");
    case PlatformError::Kind::Network: return QStringLiteral("network");
    case PlatformError::Kind::Invalid: return QStringLiteral("invalid");
    case PlatformError::Kind::Internal: return QStringLiteral("internal");
    }
    return QStringLiteral("internal");
}

PlatformError::Kind kindFromName(const QString &name)
{
    // Internal is missing from the list because it is the fallback below. The match is exact, so
    // "Network" with a capital also ends there.
    for (PlatformError::Kind kind : {PlatformError::Kind::Authentication, PlatformError::Kind::NotFound,
                                     PlatformError::Kind::Permission, PlatformError::Kind::Network,
                                     PlatformError::Kind::Invalid}) {
        if (kindName(kind) == name)
            return kind;
    }
    return PlatformError::Kind::Internal;
}

} // namespace velmo

/*
 * Checks a proposed password against each rule in turn and returns a sentence for the first one it
 * breaks. The byte limit comes first, so an overlong password is turned away before the
 * per-character scans.
 */
#include "password_rules.h"

#include "auth/credentials.h"

#include <QList>

#include <algorithm>

namespace velmo::server::password_rules {

bool fitsLength(const QString &password)
{
    // Counts UTF-8 bytes, not characters: 600 letters of two bytes each make 1200 and do not fit,
    // while exactly 1024 bytes do.
    return password.toUtf8().size() <= kMaxBytes;
}

std::optional<QString> problemWith(const QString &password)
{
    if (!fitsLength(password))
        return QStringLiteral("The password must be at most %1 bytes long").arg(kMaxBytes);
    // Whole code points, so a character that takes two UTF-16 units is judged once, not as two
    // surrogates.
    const QList<uint> points = password.toUcs4();
    const bool hasControl = std::any_of(points.begin(), points.end(), [](uint point) {
        return QChar::category(point) == QChar::Other_Control;
    });
    if (hasControl)
        return QStringLiteral("The password must not contain control characters");
    if (!credentials::isStrongEnough(password))
        return QStringLiteral("The password must have at least %1 characters").arg(credentials::kMinimumPasswordLength);
    const bool onlySpace = std::all_of(points.begin(), points.end(), [](uint point) { return QChar::isSpace(point); });
    if (onlySpace)
        return QStringLiteral("The password must not be only spaces");
    return std::nullopt;
}

} // namespace velmo::server::password_rules

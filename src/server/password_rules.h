#pragma once

#include <QString>

#include <optional>

namespace velmo::server::password_rules {

// The longest password the server hashes, in UTF-8 bytes.
inline constexpr qsizetype kMaxBytes = 1024;

// Why this cannot become an account's password (a sentence for the person),
// or nullopt when it can: at least credentials::kMinimumPasswordLength
// characters, at most kMaxBytes bytes, no control characters (NUL included),
// not only white space.
std::optional<QString> problemWith(const QString &password);

// Whether a password given to sign in is short enough to be checked at all.
bool fitsLength(const QString &password);

} // namespace velmo::server::password_rules

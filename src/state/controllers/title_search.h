#pragma once

#include <QString>

#include <optional>

namespace velmo {

// The search rule of the departments and projects screens: the lower-cased title
// contains the lower-cased search text anywhere. A missing title matches only the
// empty text.
inline bool titleMatches(const std::optional<QString> &title, const QString &lowerSearch)
{
    return title.value_or(QString()).toLower().contains(lowerSearch);
}

} // namespace velmo

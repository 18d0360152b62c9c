#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace velmo {

// The picked files by name (the last component of each path), in the order
// picked: a later file with the name of an earlier one takes that one's place.
QList<std::pair<QString, QString>> filesByName(const QStringList &localPaths);

} // namespace velmo

#pragma once

#include <QString>

namespace velmo {

// The data directory and everything in it belong to the user alone: other local
// users must not read accounts, password hashes or projects.

// Creates the directory and its missing parents readable by the owner alone
// (0700), and takes group and other access away from it when it already exists.
// Returns false when it cannot be created; tightening an existing directory is
// done quietly, and a directory that cannot be changed is left as it is.
bool ensurePrivateDirectory(const QString &path);

// Creates an empty file readable by the owner alone (0600) when there is none,
// and takes group and other access away from an existing one, quietly.
void ensurePrivateFile(const QString &path);

} // namespace velmo

#pragma once

#include "store/change_event.h"

#include <QString>

#include <optional>

namespace velmo {

// The data of one "change" event of the server's change stream, read:
// {"path": "users/...", "kind": "written" | "removed", "origin": "<client id>",
//  "document": "<the stored form, base64>"}.
struct WireChange {
    ChangeEvent event;
    QString origin;
};

// Null when the data is not a change this desktop can read (no path in the
// user tree, an unknown kind, a written change without a readable document).
std::optional<WireChange> readWireChange(qint64 seq, const QString &data);

} // namespace velmo

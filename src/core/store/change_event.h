#pragma once

#include "values/document.h"
#include "values/paths.h"

#include <QMetaType>

namespace velmo {

// One change of a document in the signed-in user's tree, made by another desktop
// (or by another member writing into this user's copy of a shared project).
struct ChangeEvent {
    enum class Kind { Written, Removed };

    // Strictly increasing over the server's changes.
    qint64 seq = 0;
    Kind kind = Kind::Written;
    DocumentPath path;
    // The document as stored after the change (Written); exists == false for Removed.
    Document document;
};

} // namespace velmo

Q_DECLARE_METATYPE(velmo::ChangeEvent)

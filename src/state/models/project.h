#pragma once

#include "values/document.h"

#include <QDateTime>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace velmo {

// A plain value object whose fields are the document keys; a key missing
// from the stored document, or of another type, gives an empty field.
struct Project {
    std::optional<QString> projectId;
    std::optional<QString> title;
    std::optional<QString> subtitle;
    std::optional<QString> lead;
    std::optional<QString> leadID;
    std::optional<QString> copilot;
    std::optional<QString> copilotID;
    std::optional<QString> category;
    std::optional<QDateTime> lastOpened;

    static Project fromSnap(const Document &doc);
    static Project fromMap(const QVariantMap &map);
    // The stored form; keyOrder() gives the order of its keys.
    QVariantMap toJson() const;
    static const QStringList &keyOrder();
    bool operator==(const Project &) const = default;
};

} // namespace velmo

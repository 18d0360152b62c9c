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
struct User {
    std::optional<QString> name;
    std::optional<QString> profilePhoto;
    std::optional<QString> email;
    std::optional<QString> uid;
    std::optional<QString> lastOpenedProjectId;
    std::optional<QString> lastOpenedDocumentId;

    static User fromDoc(const Document &doc);
    static User fromMap(const QVariantMap &map);
    // The stored form; keyOrder() gives the order of its keys.
    QVariantMap toJson() const;
    static const QStringList &keyOrder();
    bool operator==(const User &) const = default;
};

} // namespace velmo

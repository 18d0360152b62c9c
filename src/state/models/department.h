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
struct Department {
    std::optional<QString> departmentId;
    std::optional<QString> title;
    std::optional<qint64> iconCode;
    std::optional<QDateTime> createdAt;

    static Department fromSnap(const Document &doc);
    static Department fromMap(const QVariantMap &map);
    // The stored form; keyOrder() gives the order of its keys.
    QVariantMap toJson() const;
    static const QStringList &keyOrder();
    bool operator==(const Department &) const = default;
};

} // namespace velmo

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
struct Comment {
    std::optional<QString> type;
    std::optional<QString> comment;
    std::optional<QVariantMap> fileNameAndDownloadUrl;
    std::optional<QString> username;
    std::optional<QDateTime> createdAt;

    static Comment fromSnap(const Document &doc);
    static Comment fromMap(const QVariantMap &map);
    // The stored form; keyOrder() gives the order of its keys.
    QVariantMap toJson() const;
    static const QStringList &keyOrder();
    bool operator==(const Comment &) const = default;
};

} // namespace velmo

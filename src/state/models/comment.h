#pragma once

#include "values/cbor_codec.h"
#include "values/document.h"

#include <QByteArrayView>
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
    // The same note read straight from the stored bytes (no map built on the way);
    // gives exactly what fromMap(decode(data)) gives, damaged bytes included.
    static Comment fromCbor(QByteArrayView data, cbor::TextCache &texts);
    // The stored form; keyOrder() gives the order of its keys.
    QVariantMap toJson() const;
    static const QStringList &keyOrder();
    bool operator==(const Comment &) const = default;
};

} // namespace velmo

// Every field may be moved in memory as bytes.
Q_DECLARE_TYPEINFO(velmo::Comment, Q_RELOCATABLE_TYPE);

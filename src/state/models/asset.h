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
struct Asset {
    std::optional<QString> path;
    std::optional<QString> pathName;
    std::optional<QString> created;
    std::optional<QString> assetID;
    std::optional<QString> assetCategory;
    std::optional<QString> type;

    static Asset fromSnap(const Document &doc);
    static Asset fromMap(const QVariantMap &map);
    // The same asset read straight from the stored bytes (no map built on the way);
    // gives exactly what fromMap(decode(data)) gives, damaged bytes included.
    static Asset fromCbor(QByteArrayView data, cbor::TextCache &texts);
    // The stored form; keyOrder() gives the order of its keys.
    QVariantMap toJson() const;
    static const QStringList &keyOrder();
    bool operator==(const Asset &) const = default;
};

} // namespace velmo

/*
 * Converts assets between their stored form and the struct. fromMap defines the reading: fromSnap
 * passes straight to it, and fromCbor falls back on it when its direct pass over the bytes is not
 * enough. The key names must agree across both readers, toJson and keyOrder, so a new field has to
 * be added in all four places.
 */
#include "models/asset.h"

#include "models/field_reader.h"
#include "values/cbor_document_view.h"

#include <string_view>

namespace velmo {

Asset Asset::fromSnap(const Document &doc)
{
    return fromMap(doc.data);
}

Asset Asset::fromMap(const QVariantMap &map)
{
    Asset r;
    r.path = fields::text(map, QStringLiteral("path"));
    r.pathName = fields::text(map, QStringLiteral("pathName"));
    r.created = fields::text(map, QStringLiteral("created"));
    r.assetID = fields::text(map, QStringLiteral("assetID"));
    r.assetCategory = fields::text(map, QStringLiteral("assetCategory"));
    r.type = fields::text(map, QStringLiteral("type"));
    return r;
}

Asset Asset::fromCbor(QByteArrayView data, cbor::TextCache &texts)
{
    Asset r;
    cbor::DocumentView view(data);
    while (view.next()) {
        const std::string_view key = view.key();
        if (key == "path")
            r.path = view.text(&texts);
        else if (key == "pathName")
            r.pathName = view.text(&texts);
        else if (key == "created")
            r.created = view.text(&texts);
        else if (key == "assetID")
            r.assetID = view.text(&texts);
        else if (key == "assetCategory")
            r.assetCategory = view.text(&texts);
        else if (key == "type")
            r.type = view.text(&texts);
    }
    // Known only after the whole pass. The fields gathered so far are then dropped and the bytes
    // decoded in full; if that fails too, the empty map gives an asset with empty fields.
    if (!view.isPlain())
        return fromMap(cbor::decode(data.toByteArray(), &texts).value_or(QVariantMap()));
    return r;
}

QVariantMap Asset::toJson() const
{
    // QVariantMap sorts by key, so the order of these inserts is lost; keyOrder carries the stored
    // order instead.
    QVariantMap m;
    m.insert(QStringLiteral("path"), fields::toVariant(path));
    m.insert(QStringLiteral("pathName"), fields::toVariant(pathName));
    m.insert(QStringLiteral("created"), fields::toVariant(created));
    m.insert(QStringLiteral("type"), fields::toVariant(type));
    m.insert(QStringLiteral("assetID"), fields::toVariant(assetID));
    m.insert(QStringLiteral("assetCategory"), fields::toVariant(assetCategory));
    return m;
}

const QStringList &Asset::keyOrder()
{
    static const QStringList keys{QStringLiteral("path"), QStringLiteral("pathName"), QStringLiteral("created"), QStringLiteral("type"), QStringLiteral("assetID"), QStringLiteral("assetCategory")};
    return keys;
}

} // namespace velmo

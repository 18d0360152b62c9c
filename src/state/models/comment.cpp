/*
 * Turns stored notes into Comment values and back. Notes come in either as a decoded map or as raw
 * CBOR bytes, and both readers have to accept the same types for each field. The byte reader hands
 * over to fromMap when the view reports that the bytes are not plain. A new field has to be added
 * to both readers, to toJson() and to keyOrder().
 */
#include "models/comment.h"

#include "models/field_reader.h"
#include "values/cbor_document_view.h"

#include <string_view>

namespace velmo {

Comment Comment::fromSnap(const Document &doc)
{
    return fromMap(doc.data);
}

namespace {

// The value of the entry when it holds exactly a T, read in place (no conversion).
template<typename T>
std::optional<T> typed(const QVariant &value)
{
    // The exact type match is what makes the cast below valid, since constData() is an untyped
    // pointer. A number under "comment" therefore gives an empty field, not its digits.
    if (value.metaType() != QMetaType::fromType<T>())
        return std::nullopt;
    return *static_cast<const T *>(value.constData());
}

} // namespace

Comment Comment::fromMap(const QVariantMap &map)
{
    // One pass over the document's entries: notes are read by the thousand.
    Comment r;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        const QString &key = it.key();
        const QVariant &value = it.value();
        if (key == QLatin1String("type")) {
            r.type = typed<QString>(value);
        } else if (key == QLatin1String("comment")) {
            r.comment = typed<QString>(value);
        } else if (key == QLatin1String("fileNameAndDownloadUrl")) {
            r.fileNameAndDownloadUrl = typed<QVariantMap>(value);
        } else if (key == QLatin1String("username")) {
            r.username = typed<QString>(value);
        } else if (key == QLatin1String("createdAt")) {
            r.createdAt = typed<QDateTime>(value);
            // A value can have the date type and still be invalid; it then counts as missing, as
            // in fields::timestampOf.
            if (r.createdAt && !r.createdAt->isValid())
                r.createdAt.reset();
        }
    }
    return r;
}

Comment Comment::fromCbor(QByteArrayView data, cbor::TextCache &texts)
{
    Comment r;
    cbor::DocumentView view(data);
    while (view.next()) {
        const std::string_view key = view.key();
        if (key == "type")
            r.type = view.text(&texts);
        else if (key == "comment")
            r.comment = view.text(); // one per note: nothing to share
        else if (key == "username")
            r.username = view.text(&texts);
        else if (key == "fileNameAndDownloadUrl")
            r.fileNameAndDownloadUrl = fields::mapOf(view.toVariant(&texts));
        else if (key == "createdAt") {
            if (const std::optional<qint64> ms = view.timestampMs())
                r.createdAt = QDateTime::fromMSecsSinceEpoch(*ms, Qt::UTC);
            else
                r.createdAt = fields::timestampOf(view.toVariant(&texts));
        }
    }
    // The fields gathered so far are dropped here and the whole document is decoded again. Bytes
    // that do not decode give an empty map, and so a note with no field set.
    if (!view.isPlain())
        return fromMap(cbor::decode(data.toByteArray(), &texts).value_or(QVariantMap()));
    return r;
}

QVariantMap Comment::toJson() const
{
    // QVariantMap sorts by key, so the order of these inserts is lost and "comment" comes first.
    QVariantMap m;
    m.insert(QStringLiteral("type"), fields::toVariant(type));
    m.insert(QStringLiteral("comment"), fields::toVariant(comment));
    m.insert(QStringLiteral("username"), fields::toVariant(username));
    m.insert(QStringLiteral("fileNameAndDownloadUrl"), fields::toVariant(fileNameAndDownloadUrl));
    m.insert(QStringLiteral("createdAt"), fields::toVariant(createdAt));
    return m;
}

const QStringList &Comment::keyOrder()
{
    static const QStringList keys{QStringLiteral("type"), QStringLiteral("comment"), QStringLiteral("username"), QStringLiteral("fileNameAndDownloadUrl"), QStringLiteral("createdAt")};
    return keys;
}

} // namespace velmo

/*
 * Turns the sequence number and JSON text of one change event into a WireChange, or into nothing
 * when a required part cannot be read. readWireChange() checks the JSON, then the path through
 * documentPath(), then the kind. Only a written change goes on to storedData(), which unpacks the
 * document's contents.
 */
#include "net/change_event_wire.h"

#include "values/cbor_codec.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace velmo {

namespace {

// The path as the store's own paths build it; every segment checked.
std::optional<DocumentPath> documentPath(const QString &text)
{
    const QStringList segments = text.split(QLatin1Char('/'));
    // Collections and documents alternate, so a document's path has an even number of segments:
    // "users/u1" passes and "users/u1/projects" does not. Empty text splits into one empty segment
    // and fails here too.
    if (segments.size() < 2 || segments.size() % 2 != 0)
        return std::nullopt;
    for (const QString &segment : segments) {
        if (!isValidPathSegment(segment))
            return std::nullopt;
    }
    CollectionPath collection = CollectionPath::root(segments.at(0));
    DocumentPath path = collection.document(segments.at(1));
    // The first pair is built above, and each turn adds one more: for "users/u1/projects/p1" the
    // loop runs once, with i = 2.
    for (qsizetype i = 2; i < segments.size(); i += 2)
        path = path.collection(segments.at(i)).document(segments.at(i + 1));
    return path;
}

// The document's stored form (the CBOR map a listing carries as bytes), in base64.
std::optional<QVariantMap> storedData(const QJsonValue &document)
{
    if (!document.isString())
        return std::nullopt;
    // Decoding is strict: a stray character rejects the document instead of being skipped, which
    // could yield different bytes.
    const auto decoded = QByteArray::fromBase64Encoding(document.toString().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return cbor::decode(*decoded);
}

} // namespace

std::optional<WireChange> readWireChange(qint64 seq, const QString &data)
{
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(data.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !json.isObject() || seq <= 0)
        return std::nullopt;
    const QJsonObject change = json.object();
    const std::optional<DocumentPath> path = documentPath(change.value(QLatin1String("path")).toString());
    // documentPath() returns at least two segments, so at(0) is in range.
    if (!path || path->segments().at(0) != QLatin1String("users"))
        return std::nullopt;
    WireChange out;
    out.origin = change.value(QLatin1String("origin")).toString();
    out.event.seq = seq;
    out.event.path = *path;
    out.event.document.id = path->id();
    const QString kind = change.value(QLatin1String("kind")).toString();
    if (kind == QLatin1String("removed")) {
        // A removal needs only the path and id; a document sent along with it is not looked at.
        out.event.kind = ChangeEvent::Kind::Removed;
        return out;
    }
    if (kind != QLatin1String("written"))
        return std::nullopt;
    const std::optional<QVariantMap> stored = storedData(change.value(QLatin1String("document")));
    if (!stored)
        return std::nullopt;
    out.event.kind = ChangeEvent::Kind::Written;
    out.event.document.exists = true;
    out.event.document.data = *stored;
    return out;
}

} // namespace velmo

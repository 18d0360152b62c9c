/*
 * Turns request bodies into CBOR maps, and maps back into bytes. parseMap checks the whole body at
 * every depth before it hands out a map; the text, bytes and array readers then check one member
 * each. Refusals are thrown as errors from ApiError::invalid, so a caller can read members one
 * after another without testing them itself.
 */
#include "wire.h"

#include "api_error.h"

#include <QCborStreamReader>

#include <algorithm>
#include <vector>

namespace velmo::server::wire {

namespace {
// Builds the error and leaves the throw to the caller: for the key name and the type text, the
// message says that "name" must be text. An absent key gets the same answer as a wrong type, since
// the lookup then gives an undefined value.
ApiError missing(const char *key, const char *what)
{
    return ApiError::invalid(QStringLiteral("\"%1\" must be %2").arg(QString::fromLatin1(key), QString::fromLatin1(what)));
}

bool holdsKeyTwice(const QCborValue &value);

bool keysRepeat(const QCborMap &map)
{
    std::vector<QCborValue> keys;
    keys.reserve(std::size_t(map.size()));
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        // Keys may be arrays or maps themselves, so they are searched as well as the values.
        if (holdsKeyTwice(it.key()) || holdsKeyTwice(it.value()))
            return true;
        keys.push_back(it.key());
    }
    // Sorting brings equal keys side by side, so one pass finds them: b, a, b becomes a, b, b.
    std::sort(keys.begin(), keys.end(), [](const QCborValue &a, const QCborValue &b) { return a.compare(b) < 0; });
    return std::adjacent_find(keys.begin(), keys.end(),
                              [](const QCborValue &a, const QCborValue &b) { return a.compare(b) == 0; })
        != keys.end();
}

// Whether a map inside the value, at any depth, holds a key twice. The nesting
// is bounded by the parser.
bool holdsKeyTwice(const QCborValue &value)
{
    if (value.isMap())
        return keysRepeat(value.toMap());
    if (value.isArray()) {
        const QCborArray array = value.toArray();
        return std::any_of(array.cbegin(), array.cend(), [](const QCborValue &item) { return holdsKeyTwice(item); });
    }
    // A map wrapped in a tag would otherwise escape the search.
    if (value.isTag())
        return holdsKeyTwice(value.taggedValue());
    return false;
}
} // namespace

QCborMap parseMap(const std::string &body)
{
    const QByteArray bytes = QByteArray::fromStdString(body);
    QCborStreamReader reader(bytes);
    const QCborValue value = QCborValue::fromCbor(reader);
    if (reader.lastError() != QCborError::NoError || !value.isMap())
        throw ApiError::invalid(QStringLiteral("The body is not a CBOR map"));
    // Readers differ on what bytes after the map, or a key given twice, would
    // mean: such a body has no one meaning and is refused.
    if (reader.currentOffset() != bytes.size())
        throw ApiError::invalid(QStringLiteral("The body holds bytes after its CBOR map"));
    if (holdsKeyTwice(value))
        throw ApiError::invalid(QStringLiteral("A map in the body holds a key twice"));
    return value.toMap();
}

QString text(const QCborMap &map, const char *key)
{
    const QCborValue value = map.value(QLatin1String(key));
    if (!value.isString())
        throw missing(key, "text");
    return value.toString();
}

QByteArray bytes(const QCborMap &map, const char *key)
{
    const QCborValue value = map.value(QLatin1String(key));
    if (!value.isByteArray())
        throw missing(key, "a byte string");
    return value.toByteArray();
}

QCborArray array(const QCborMap &map, const char *key)
{
    const QCborValue value = map.value(QLatin1String(key));
    if (!value.isArray())
        throw missing(key, "an array");
    return value.toArray();
}

std::string serialize(const QCborMap &map)
{
    return map.toCborValue().toCbor().toStdString();
}

} // namespace velmo::server::wire

#include "wire.h"

#include "api_error.h"

namespace velmo::server::wire {

namespace {
ApiError missing(const char *key, const char *what)
{
    return ApiError::invalid(QStringLiteral("\"%1\" must be %2").arg(QString::fromLatin1(key), QString::fromLatin1(what)));
}
} // namespace

QCborMap parseMap(const std::string &body)
{
    QCborParserError error;
    const QCborValue value = QCborValue::fromCbor(QByteArray::fromStdString(body), &error);
    if (error.error != QCborError::NoError || !value.isMap())
        throw ApiError::invalid(QStringLiteral("The body is not a CBOR map"));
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

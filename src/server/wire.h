#pragma once

#include <QByteArray>
#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QString>

#include <string>

// The API's bodies are CBOR maps (application/cbor). A document's key/value map
// travels as a byte string holding its stored form (values/cbor_codec.h), so
// every value keeps its type on the way.
namespace velmo::server::wire {

inline constexpr const char *kContentType = "application/cbor";

// Throws ApiError(400) when the bytes are not exactly one CBOR map (nothing
// after it) in which no map holds a key twice.
QCborMap parseMap(const std::string &body);
// A member of the given type; ApiError(400) naming the member otherwise.
QString text(const QCborMap &map, const char *key);
QByteArray bytes(const QCborMap &map, const char *key);
QCborArray array(const QCborMap &map, const char *key);

std::string serialize(const QCborMap &map);

} // namespace velmo::server::wire

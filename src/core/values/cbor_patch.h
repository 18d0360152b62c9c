#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QVariantMap>

#include <optional>

namespace velmo::cbor {

// The stored bytes of a document with the given keys set and the others kept,
// made without decoding the document: the entries that stay are copied as they
// are, a changed key gets its new value where it stood, a new key goes at the end.
// The result decodes exactly as encode() of decode(stored) with the keys set.
//
// nullopt when the stored bytes are not of the plain form (see DocumentView):
// the caller then decodes, changes and encodes the whole document. Throws
// PlatformError(Invalid) for a value that cannot be stored.
std::optional<QByteArray> patched(QByteArrayView stored, const QVariantMap &change);

} // namespace velmo::cbor

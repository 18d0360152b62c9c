/*
 * Splices new values into an encoded map by copying byte ranges. The change is encoded first, one
 * pass over the stored entries then fills the body and counts what it keeps, and the map head is
 * put in front last, because only then is the count final.
 */
#include "values/cbor_patch.h"

#include "values/cbor_codec.h"
#include "values/cbor_document_view.h"

#include <vector>

namespace velmo::cbor {

std::optional<QByteArray> patched(QByteArrayView stored, const QVariantMap &change)
{
    struct Changed {
        QByteArray key;
        QByteArray value;
        bool written = false;
    };
    std::vector<Changed> changes;
    changes.reserve(std::size_t(change.size()));
    for (auto it = change.cbegin(); it != change.cend(); ++it)
        changes.push_back({it.key().toUtf8(), encodeValue(it.value())});

    QByteArray body;
    body.reserve(stored.size() + 64);
    quint64 entries = 0;
    DocumentView view(stored);
    while (view.next()) {
        const QByteArrayView key(view.key().data(), qsizetype(view.key().size()));
        Changed *hit = nullptr;
        // Keys are compared as UTF-8 bytes, so no stored key has to become a QString.
        for (Changed &c : changes) {
            if (c.key == key) {
                hit = &c;
                break;
            }
        }
        if (!hit) {
            body.append(view.encodedEntry());
            ++entries;
        } else if (!hit->written) {
            // The first time the key appears takes the new value; a repeat of it
            // (which decode() would let win) is dropped.
            body.append(view.encodedEntry().first(view.encodedEntry().size() - view.encodedValue().size()));
            body.append(hit->value);
            hit->written = true;
            ++entries;
        }
    }
    // Damage also ends the loop, so without this check a body cut short there would pass for a
    // whole document.
    if (!view.isPlain())
        return std::nullopt;
    for (const Changed &c : changes) {
        if (c.written)
            continue;
        body.append(DocumentView::encodedText(QString::fromUtf8(c.key)));
        body.append(c.value);
        ++entries;
    }
    // Three stored entries, one of them changed, plus one new key make a head for 4.
    return DocumentView::mapHead(entries) + body;
}

} // namespace velmo::cbor

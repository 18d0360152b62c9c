// Reading any bytes in place, as the typed readers of stored documents do: no
// read goes past the bytes, whatever the damage; every accessor agrees with
// decoding the value; when the view calls the bytes plain, its entries are what
// decode() reads; changing keys in the bytes equals decoding, changing, encoding.
#include "fuzz_checks.h"

#include "values/cbor_codec.h"
#include "values/cbor_document_view.h"
#include "values/cbor_patch.h"

#include <QDateTime>

using namespace velmo;
using fuzz::require;

namespace {

QString keyOf(const cbor::DocumentView &view)
{
    return QString::fromUtf8(view.key().data(), qsizetype(view.key().size()));
}

// Each typed accessor against decoding the entry's value.
void requireAccessorsAgree(const cbor::DocumentView &view, int depth);

void readItems(const cbor::DocumentView &view, int depth)
{
    // Recursion with requireAccessorsAgree() is bounded here: lists are entered at depths 0 to 3,
    // so maps are checked down to depth 4 and their own lists are not opened.
    const std::optional<cbor::DocumentView::Items> items = view.listItems();
    if (!items || depth > 3)
        return;
    for (QByteArrayView item : *items) {
        // Items that are not maps were already compared as part of the enclosing entry's
        // toVariant().
        if (!cbor::DocumentView::isMap(item))
            continue;
        cbor::DocumentView inner(item);
        while (inner.next())
            requireAccessorsAgree(inner, depth + 1);
    }
}

void requireAccessorsAgree(const cbor::DocumentView &view, int depth)
{
    const QVariant decoded = cbor::decodeValue(view.encodedValue());
    // Encoded bytes are compared because QVariant equality is unsuitable: it treats integer 1 and
    // double 1.0 as equal, and a NaN as different from itself.
    require(cbor::encodeValue(view.toVariant()) == cbor::encodeValue(decoded), "toVariant() differs from decoding");
    // The typed checks run one way: a value the accessor returns must match the decoded one in
    // type and content, while nullopt is accepted whatever decoding gives.
    if (const std::optional<QString> text = view.text())
        require(decoded.typeId() == QMetaType::QString && decoded.toString() == *text, "text() differs from decoding");
    if (const std::optional<qint64> number = view.integer())
        require(decoded.typeId() == QMetaType::LongLong && decoded.toLongLong() == *number,
                "integer() differs from decoding");
    if (const std::optional<qint64> ms = view.timestampMs())
        require(decoded.typeId() == QMetaType::QDateTime && decoded.toDateTime().toMSecsSinceEpoch() == *ms,
                "timestampMs() differs from decoding");
    // The reverse is not required, since decodeValue() also returns an invalid variant for damaged
    // input.
    if (view.isNull())
        require(!decoded.isValid(), "isNull() differs from decoding");
    require(view.encodedEntry().endsWith(view.encodedValue()), "the entry does not end with its value");
    readItems(view, depth);
}

// Every accessor once more, where there is no current entry.
void readPastTheEnd(const cbor::DocumentView &view)
{
    (void)view.key();
    (void)view.encodedValue();
    (void)view.encodedEntry();
    (void)view.text();
    (void)view.timestampMs();
    (void)view.integer();
    (void)view.isNull();
    (void)view.toVariant();
    (void)view.listItems();
}

void requirePatchAgrees(const QByteArray &bytes, bool plain)
{
    const QVariantMap change{{QStringLiteral("k"), QStringLiteral("changed")}, {QStringLiteral("v"), qint64(1)}};
    const std::optional<QByteArray> patched = cbor::patched(bytes, change);
    // Patching must succeed for exactly the inputs the view calls plain, and refuse all others.
    require(patched.has_value() == plain, "patching and reading in place disagree on plain bytes");
    if (!patched)
        return;
    // The expected result, built the long way: a document {"k": 5} becomes {"k": "changed", "v":
    // 1}, which covers one replaced and one added key.
    QVariantMap expected = cbor::decode(bytes).value_or(QVariantMap());
    for (auto it = change.cbegin(); it != change.cend(); ++it)
        expected.insert(it.key(), it.value());
    const std::optional<QVariantMap> read = cbor::decode(*patched);
    require(read.has_value(), "patched bytes do not decode");
    // Both sides go through QVariantMap, which sorts its keys, so the position where patching puts
    // an entry does not matter.
    require(cbor::encode(*read) == cbor::encode(expected), "patching differs from decoding, changing and encoding");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    QVariantMap entries;
    cbor::DocumentView view(bytes);
    while (view.next()) {
        requireAccessorsAgree(view, 0);
        // A repeated key overwrites the earlier value, so the last one in the bytes wins.
        entries.insert(keyOf(view), view.toVariant());
    }
    // next() has just returned false, so the accessors are now called without a current entry;
    // their results are ignored, as only the reads themselves matter.
    readPastTheEnd(view);
    // Asked after the walk has ended. For bytes that are not plain, the collected entries are not
    // compared with decode().
    if (view.isPlain()) {
        const std::optional<QVariantMap> doc = cbor::decode(bytes);
        require(doc.has_value(), "plain bytes do not decode");
        require(cbor::encode(entries) == cbor::encode(*doc), "reading in place differs from decoding");
    }
    // Runs for every input, since refusing bytes that are not plain is checked too.
    requirePatchAgrees(bytes, view.isPlain());
    return 0;
}

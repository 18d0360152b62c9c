// Decoding any bytes as a document or as one value: a damaged input is refused
// (nullopt, null) without a crash, an allocation sized by a declared length or
// undefined behaviour; what is read can be stored again, and reading what was
// stored gives the same bytes once more.
#include "fuzz_checks.h"

#include "values/cbor_codec.h"
#include "values/platform_error.h"

using namespace velmo;
using fuzz::require;

namespace {

// encode(decode(stored)) == stored for what encode() wrote.
void requireStableDocument(const QVariantMap &doc)
{
    QByteArray stored;
    try {
        stored = cbor::encode(doc);
    } catch (const PlatformError &) {
        require(false, "a decoded document cannot be encoded again");
    }
    const std::optional<QVariantMap> again = cbor::decode(stored);
    require(again.has_value(), "an encoded document does not decode");
    require(cbor::encode(*again) == stored, "a document changes on its way through the store");
}

void requireStableValue(const QVariant &value)
{
    QByteArray stored;
    try {
        stored = cbor::encodeValue(value);
    } catch (const PlatformError &) {
        require(false, "a decoded value cannot be encoded again");
    }
    require(cbor::encodeValue(cbor::decodeValue(stored)) == stored, "a value changes on its way through the store");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);

    const std::optional<QVariantMap> doc = cbor::decode(bytes);
    if (doc)
        requireStableDocument(*doc);

    cbor::TextCache cache;
    const std::optional<QVariantMap> cached = cbor::decode(bytes, &cache);
    require(cached.has_value() == doc.has_value(), "the text cache changes whether a document reads");
    if (doc)
        require(cbor::encode(*cached) == cbor::encode(*doc), "the text cache changes what a document holds");

    const std::optional<QVariantMap> strict = cbor::decodeStrict(bytes);
    require(!strict || doc, "strict reading accepts what tolerant reading refuses");
    if (strict)
        require(cbor::encode(*strict) == cbor::encode(*doc), "strict and tolerant reading disagree");

    const QVariant value = cbor::decodeValue(bytes);
    if (value.isValid())
        requireStableValue(value);
    return 0;
}

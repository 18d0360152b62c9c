/*
 * Turns CBOR request bodies into checked operations, batch ids and page bounds, and turns batch
 * outcomes into CBOR and back. Parsing goes from the body to each operation, its path and then its
 * data, and the first fault leaves as an ApiError, so a caller gets a complete list or nothing. In
 * the other direction resultsMap and outcomesFrom mirror each other item by item, so that outcomes
 * turned into a map can be read back. The functions share no changing state.
 */
#include "batch_wire.h"

#include "document_paths.h"
#include "wire.h"

#include "values/cbor_codec.h"
#include "values/platform_error.h"

#include <algorithm>
#include <optional>

namespace velmo::server::batchwire {

namespace {

using Kind = DocumentOperation::Kind;

const QString kResults = QStringLiteral("results");

// Read, Exists and Remove ignore a "data" field, since parseOperations reads it just for these
// four kinds.
bool carriesData(Kind kind)
{
    return kind == Kind::Replace || kind == Kind::Update || kind == Kind::Merge || kind == Kind::Add;
}

// Fills both forms of the document: data, whose keys Update and Merge lay over a stored map, and
// encoded, the re-encoded bytes that Replace and Add store as they are.
void readData(const QCborMap &map, DocumentOperation &op)
{
    const QByteArray bytes = wire::bytes(map, "data");
    // The size is checked before decoding, so an oversized value costs no decode; exactly 1048576
    // bytes still pass.
    if (bytes.size() > kMaxDocumentBytes)
        throw ApiError::tooLarge(QStringLiteral("A document is larger than %1 bytes").arg(kMaxDocumentBytes));
    const std::optional<QVariantMap> data = cbor::decodeStrict(bytes);
    if (!data)
        throw ApiError::invalid(QStringLiteral("\"data\" must hold one CBOR map, with no key twice"));
    op.data = *data;
    try {
        // Encoding here makes a value the encoder refuses fail the whole request, before any
        // operation runs.
        op.encoded = cbor::encode(op.data);
    } catch (const PlatformError &error) {
        throw ApiError::from(error);
    }
}

} // namespace

Kind operationKind(const QString &name)
{
    static const std::pair<const char *, Kind> kNames[] = {
        {"read", Kind::Read},     {"exists", Kind::Exists}, {"replace", Kind::Replace}, {"update", Kind::Update},
        {"merge", Kind::Merge},   {"remove", Kind::Remove}, {"add", Kind::Add},
    };
    for (const auto &[text, kind] : kNames) {
        if (name == QLatin1String(text))
            return kind;
    }
    // Just the first 32 characters are echoed, so a long name cannot swell the answer.
    throw ApiError::invalid(QStringLiteral("Unknown operation \"%1\"").arg(name.left(32)));
}

std::vector<DocumentOperation> parseOperations(const QCborMap &body)
{
    const QCborArray items = wire::array(body, "operations");
    if (items.isEmpty())
        throw ApiError::invalid(QStringLiteral("No operations"));
    // 1000 operations pass and 1001 do not; the count is checked before any item is parsed.
    if (items.size() > kMaxOperations)
        throw ApiError::tooLarge(QStringLiteral("Too many operations in one request"));
    std::vector<DocumentOperation> out;
    out.reserve(std::size_t(items.size()));
    for (const QCborValue &item : items) {
        if (!item.isMap())
            throw ApiError::invalid(QStringLiteral("Every operation must be a map"));
        const QCborMap map = item.toMap();
        DocumentOperation op;
        op.kind = operationKind(wire::text(map, "op"));
        const QString path = wire::text(map, "path");
        // The kind must be known first: Add names a collection, since its document gets an id only
        // when it runs, and the other kinds name the document itself.
        op.segments = op.kind == Kind::Add ? parseCollectionPath(path) : parseDocumentPath(path);
        if (carriesData(op.kind))
            readData(map, op);
        out.push_back(std::move(op));
    }
    return out;
}

QString parseBatchId(const QCborMap &body)
{
    if (!body.contains(QStringLiteral("batchId")))
        return {};
    const QString id = wire::text(body, "batchId");
    // Allows '!' (0x21) to '~' (0x7e). all_of is true for an empty string, so emptiness is tested
    // separately below.
    const bool printable = std::all_of(id.cbegin(), id.cend(), [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7f; });
    if (id.isEmpty() || id.size() > kMaxBatchIdLength || !printable)
        throw ApiError::invalid(QStringLiteral("\"batchId\" must be 1 to %1 printable characters without spaces")
                                    .arg(kMaxBatchIdLength));
    return id;
}

QCborMap outcomeMap(const DocumentOutcome &outcome)
{
    if (outcome.error) {
        const ApiError &error = *outcome.error;
        QCborMap failed{{QStringLiteral("error"), error.kind()},
                        {QStringLiteral("message"), error.message()},
                        {QStringLiteral("status"), error.status()}};
        if (!error.code().isEmpty())
            failed.insert(QStringLiteral("code"), error.code());
        return failed;
    }
    QCborMap ok{{QStringLiteral("exists"), outcome.exists}};
    // isNull, not isEmpty: a byte array that is empty but not null is still sent.
    if (!outcome.data.isNull())
        ok.insert(QStringLiteral("data"), outcome.data);
    if (!outcome.id.isEmpty())
        ok.insert(QStringLiteral("id"), outcome.id);
    return ok;
}

DocumentOutcome outcomeFrom(const QCborMap &map)
{
    DocumentOutcome out;
    // The "error" key alone tells the two forms apart, so outcomeMap must not write it for a
    // success. Absent fields read as 0 or an empty string.
    if (map.contains(QStringLiteral("error"))) {
        out.error = ApiError(int(map.value(QStringLiteral("status")).toInteger()),
                             map.value(QStringLiteral("error")).toString(), map.value(QStringLiteral("message")).toString(),
                             map.value(QStringLiteral("code")).toString());
        return out;
    }
    out.exists = map.value(QStringLiteral("exists")).toBool();
    if (map.contains(QStringLiteral("data")))
        out.data = map.value(QStringLiteral("data")).toByteArray();
    out.id = map.value(QStringLiteral("id")).toString();
    return out;
}

QCborMap resultsMap(const std::vector<DocumentOutcome> &outcomes)
{
    QCborArray results;
    for (const DocumentOutcome &outcome : outcomes)
        results.append(outcomeMap(outcome));
    return {{kResults, results}};
}

std::vector<DocumentOutcome> outcomesFrom(const QCborMap &results)
{
    std::vector<DocumentOutcome> out;
    // toArray gives an empty array when the key is missing or holds something else, so such a map
    // yields no outcomes.
    for (const QCborValue &item : results.value(kResults).toArray())
        out.push_back(outcomeFrom(item.toMap()));
    return out;
}

PageRequest parsePageRequest(const QCborMap &body)
{
    PageRequest page;
    if (!body.contains(QStringLiteral("pageBytes"))) {
        if (body.contains(QStringLiteral("after")))
            throw ApiError::invalid(QStringLiteral("\"after\" needs \"pageBytes\""));
        return page;
    }
    const QCborValue bytes = body.value(QStringLiteral("pageBytes"));
    if (!bytes.isInteger() || bytes.toInteger() < 1)
        throw ApiError::invalid(QStringLiteral("\"pageBytes\" must be a positive integer"));
    // A larger wish is lowered to the limit, not refused.
    page.pageBytes = std::min<qint64>(bytes.toInteger(), DocumentService::kMaxPageBytes);
    if (body.contains(QStringLiteral("after")))
        page.after = wire::bytes(body, "after");
    // Just the length is checked here; without "after" in the body the cursor keeps its default.
    if (page.after.size() > DocumentService::kMaxCursorBytes)
        throw ApiError::invalid(QStringLiteral("\"after\" is not a cursor this server gave"));
    return page;
}

} // namespace velmo::server::batchwire

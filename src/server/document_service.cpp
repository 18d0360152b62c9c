#include "document_service.h"

#include "access_rules.h"
#include "document_paths.h"
#include "pg_pool.h"

#include "store/value_order.h"
#include "values/cbor_codec.h"
#include "values/ids.h"
#include "values/platform_error.h"

#include <algorithm>
#include <numeric>

namespace velmo::server {

namespace {

using Kind = DocumentOperation::Kind;

const char *const kSelect = "SELECT data FROM documents WHERE collection = $1 AND id = $2";
const char *const kSelectForUpdate = "SELECT data FROM documents WHERE collection = $1 AND id = $2 FOR UPDATE";
const char *const kUpsert = "INSERT INTO documents (collection, id, owner, data) VALUES ($1, $2, $3, $4) "
                            "ON CONFLICT (collection, id) DO UPDATE SET data = excluded.data";
const char *const kInsertNew = "INSERT INTO documents (collection, id, owner, data) VALUES ($1, $2, $3, $4) "
                               "ON CONFLICT (collection, id) DO NOTHING";
const char *const kDelete = "DELETE FROM documents WHERE collection = $1 AND id = $2";
const char *const kList = "SELECT id, data FROM documents WHERE collection = $1 ORDER BY id";
const char *const kUserProjects =
    "SELECT collection, id, data FROM documents WHERE owner = $1 "
    "AND collection ~ '^users/[^/]+/departments/[^/]+/projects$' ORDER BY collection, id";

constexpr int kAddAttempts = 5;

PgParams keyParams(const RowKey &key)
{
    return PgParams().text(key.collection).text(key.id);
}

void upsert(PgConnection &db, const RowKey &key, const QByteArray &bytes)
{
    db.exec(kUpsert, PgParams().text(key.collection).text(key.id).text(key.owner).bytes(bytes));
}

bool insertNew(PgConnection &db, const RowKey &key, const QByteArray &bytes)
{
    return db.exec(kInsertNew, PgParams().text(key.collection).text(key.id).text(key.owner).bytes(bytes)).affected()
        == 1;
}

QByteArray encodeChecked(const QVariantMap &data)
{
    try {
        return cbor::encode(data);
    } catch (const PlatformError &error) {
        throw ApiError::from(error);
    }
}

// Read-modify-write of one document under a row lock.
void patch(PgConnection &db, const RowKey &key, const QVariantMap &changes, bool mustExist)
{
    for (int pass = 0; pass < 2; ++pass) {
        const PgResult found = db.exec(kSelectForUpdate, keyParams(key));
        if (found.rows() == 0) {
            if (mustExist)
                throw ApiError::notFound(QStringLiteral("No document at %1/%2").arg(key.collection, key.id));
            // Created by this merge, unless another one got there first: then patch that one.
            if (insertNew(db, key, encodeChecked(changes)))
                return;
            continue;
        }
        QVariantMap stored = cbor::decode(found.bytes(0, 0)).value_or(QVariantMap());
        for (auto it = changes.cbegin(); it != changes.cend(); ++it)
            stored.insert(it.key(), it.value());
        upsert(db, key, encodeChecked(stored));
        return;
    }
    throw ApiError(500, kindName(PlatformError::Kind::Internal), QStringLiteral("The document kept changing"));
}

QString addDocument(PgConnection &db, const QStringList &collection, const QByteArray &bytes)
{
    const QString collectionText = collection.join(QLatin1Char('/'));
    const QString owner = ownerOf(collection);
    for (int attempt = 0; attempt < kAddAttempts; ++attempt) {
        const QString id = generateId();
        if (insertNew(db, RowKey{collectionText, id, owner}, bytes))
            return id;
    }
    throw ApiError(500, kindName(PlatformError::Kind::Internal), QStringLiteral("No free document id"));
}

DocumentOutcome apply(PgConnection &db, const QString &caller, const DocumentOperation &op)
{
    DocumentOutcome out;
    switch (op.kind) {
    case Kind::Read:
    case Kind::Exists: {
        access::checkRead(caller, op.segments);
        const PgResult found = db.exec(kSelect, keyParams(rowKey(op.segments)));
        out.exists = found.rows() > 0;
        if (out.exists && op.kind == Kind::Read)
            out.data = found.bytes(0, 0);
        return out;
    }
    case Kind::Replace:
        access::checkWrite(db, caller, op.segments);
        upsert(db, rowKey(op.segments), op.encoded);
        return out;
    case Kind::Update:
    case Kind::Merge:
        access::checkWrite(db, caller, op.segments);
        patch(db, rowKey(op.segments), op.data, op.kind == Kind::Update);
        return out;
    case Kind::Remove:
        access::checkWrite(db, caller, op.segments);
        db.exec(kDelete, keyParams(rowKey(op.segments)));
        return out;
    case Kind::Add:
        // The new document's path decides, as for every other write.
        access::checkWrite(db, caller, op.segments + QStringList{QStringLiteral("new")});
        out.id = addDocument(db, op.segments, op.encoded);
        return out;
    }
    return out;
}

std::vector<StoredDocument> listRows(PgPool &pool, const QStringList &collection)
{
    const QString collectionText = collection.join(QLatin1Char('/'));
    return pool.inTransaction([&collectionText](PgConnection &db) {
        const PgResult rows = db.exec(kList, PgParams().text(collectionText));
        std::vector<StoredDocument> out;
        out.reserve(std::size_t(rows.rows()));
        for (int r = 0; r < rows.rows(); ++r)
            out.push_back({collectionText, rows.text(r, 0), rows.bytes(r, 1)});
        return out;
    });
}

} // namespace

std::vector<DocumentOutcome> DocumentService::runBatch(const QString &caller,
                                                       const std::vector<DocumentOperation> &operations)
{
    return m_pool.inTransaction([&](PgConnection &db) {
        std::vector<DocumentOutcome> outcomes;
        outcomes.reserve(operations.size());
        for (const DocumentOperation &op : operations) {
            // Every check that can refuse an operation runs before it changes
            // anything, so a refused one leaves no trace and the rest go on.
            try {
                outcomes.push_back(apply(db, caller, op));
            } catch (const ApiError &error) {
                DocumentOutcome failed;
                failed.error = error;
                outcomes.push_back(std::move(failed));
            }
        }
        return outcomes;
    });
}

std::vector<StoredDocument> DocumentService::list(const QString &caller, const QStringList &collection)
{
    access::checkList(caller, collection);
    return listRows(m_pool, collection);
}

std::vector<StoredDocument> DocumentService::query(const QString &caller, const QStringList &collection,
                                                   const QString &key, bool descending)
{
    access::checkList(caller, collection);
    std::vector<StoredDocument> rows = listRows(m_pool, collection);
    // Rows come ordered by id; a stable sort on the key alone keeps ties in id order.
    cbor::TextCache texts;
    std::vector<QVariant> values;
    values.reserve(rows.size());
    for (const StoredDocument &row : rows)
        values.push_back(cbor::decode(row.data, &texts).value_or(QVariantMap()).value(key));
    std::vector<std::size_t> index(rows.size());
    std::iota(index.begin(), index.end(), std::size_t(0));
    std::stable_sort(index.begin(), index.end(),
                     [&values](std::size_t a, std::size_t b) { return compareValues(values[a], values[b]) < 0; });
    if (descending)
        std::reverse(index.begin(), index.end());
    std::vector<StoredDocument> out;
    out.reserve(rows.size());
    for (std::size_t i : index)
        out.push_back(std::move(rows[i]));
    return out;
}

std::vector<StoredDocument> DocumentService::userProjects(const QString &caller, const QString &uid)
{
    if (uid != caller)
        throw ApiError::permission(QStringLiteral("Only your own projects can be listed"));
    return m_pool.inTransaction([&uid](PgConnection &db) {
        const PgResult rows = db.exec(kUserProjects, PgParams().text(uid));
        std::vector<StoredDocument> out;
        out.reserve(std::size_t(rows.rows()));
        for (int r = 0; r < rows.rows(); ++r)
            out.push_back({rows.text(r, 0), rows.text(r, 1), rows.bytes(r, 2)});
        return out;
    });
}

} // namespace velmo::server

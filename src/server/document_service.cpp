#include "document_service.h"

#include "access_rules.h"
#include "document_batch.h"
#include "document_paths.h"
#include "pg_pool.h"

#include "store/value_order.h"
#include "values/cbor_codec.h"
#include "values/platform_error.h"

#include <algorithm>
#include <numeric>

namespace velmo::server {

namespace {


const char *const kList = "SELECT id, data FROM documents WHERE collection = $1 ORDER BY id";
const char *const kUserProjects =
    "SELECT collection, id, data FROM documents WHERE owner = $1 "
    "AND collection ~ '^users/[^/]+/departments/[^/]+/projects$' ORDER BY collection, id";

std::vector<StoredDocument> listRows(PgPool &pool, const QStringList &collection)
{
    const QString collectionText = collection.join(QLatin1Char('/'));
    return pool.read([&collectionText](PgConnection &db) {
        const PgResult rows = db.exec(kList, PgParams().text(collectionText));
        std::vector<StoredDocument> out;
        out.reserve(std::size_t(rows.rows()));
        for (int r = 0; r < rows.rows(); ++r)
            out.push_back({collectionText, rows.text(r, 0), rows.bytes(r, 1)});
        return out;
    });
}

} // namespace

std::vector<DocumentOutcome> DocumentService::runBatch(const QString &caller, const ChangeOrigin &origin,
                                                       const QString &batchId,
                                                       const std::vector<DocumentOperation> &operations)
{
    Q_UNUSED(batchId);
    return m_pool.inTransaction([&](PgConnection &db) { return DocumentBatch(db, caller, origin).run(operations); });
}

std::vector<StoredDocument> DocumentService::list(const QString &caller, const QStringList &collection)
{
    const access::Listing listing =
        access::checkListing(caller, collection, [this, &caller](const QString &departmentId, const QString &projectId) {
            return m_pool.read([&](PgConnection &db) { return access::holdsCopy(db, caller, departmentId, projectId); });
        });
    std::vector<StoredDocument> rows = listRows(m_pool, collection);
    if (listing == access::Listing::IdsOnly) {
        static const QByteArray empty = cbor::encode(QVariantMap());
        for (StoredDocument &row : rows)
            row.data = empty;
    }
    return rows;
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
    return m_pool.read([&uid](PgConnection &db) {
        const PgResult rows = db.exec(kUserProjects, PgParams().text(uid));
        std::vector<StoredDocument> out;
        out.reserve(std::size_t(rows.rows()));
        for (int r = 0; r < rows.rows(); ++r)
            out.push_back({rows.text(r, 0), rows.text(r, 1), rows.bytes(r, 2)});
        return out;
    });
}

} // namespace velmo::server

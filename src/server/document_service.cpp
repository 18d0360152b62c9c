/*
 * Runs each document call on a connection from the pool and hands the SQL to the batch, page and
 * applied-batch code. Batches and the purge go through inTransaction(), listings through read().
 * Rights are settled here for listings, before any page is read; for batches they are left to
 * DocumentBatch.
 */
#include "document_service.h"

#include "access_rules.h"
#include "applied_batches.h"
#include "copy_membership.h"
#include "document_batch.h"
#include "document_pages.h"
#include "pg_pool.h"

#include <algorithm>

namespace velmo::server {

namespace {

using Kind = DocumentOperation::Kind;

// Names the reading kinds rather than the writing ones, so a kind added later counts as a write
// until it is listed here. An empty batch writes nothing.
bool writesAnything(const std::vector<DocumentOperation> &operations)
{
    return std::any_of(operations.cbegin(), operations.cend(),
                       [](const DocumentOperation &op) { return op.kind != Kind::Read && op.kind != Kind::Exists; });
}

} // namespace

std::vector<DocumentOutcome> DocumentService::runBatch(const QString &caller, const ChangeOrigin &origin,
                                                       const QString &batchId,
                                                       const std::vector<DocumentOperation> &operations)
{
    const bool once = !batchId.isEmpty() && writesAnything(operations);
    return m_pool.inTransaction([&](PgConnection &db) {
        if (once) {
            // Claimed before the operations run and in their transaction, so the claim, the
            // changes and the remembered outcomes commit or roll back together. A value here is
            // the earlier answer, returned without running anything.
            if (std::optional<std::vector<DocumentOutcome>> applied = appliedbatches::claim(db, caller, batchId))
                return std::move(*applied);
        }
        std::vector<DocumentOutcome> outcomes = DocumentBatch(db, caller, origin).run(operations);
        // Refusals of single operations are part of the outcomes, so they are handed over along
        // with the successes.
        if (once)
            appliedbatches::remember(db, caller, batchId, outcomes);
        return outcomes;
    });
}

DocumentPage DocumentService::list(const QString &caller, const QStringList &collection, const PageRequest &page)
{
    return m_pool.read([&](PgConnection &db) {
        CopyMembership membership(db, caller);
        // The rights check can look up memberships, hence its place inside the callback, on the
        // connection that then reads the page.
        const access::Listing listing = access::checkListing(caller, collection, membership.lookup());
        return pages::byPath(db, pages::Scope::Collection, collection.join(QLatin1Char('/')), page,
                             listing == access::Listing::IdsOnly);
    });
}

DocumentPage DocumentService::query(const QString &caller, const QStringList &collection, const QString &key,
                                    bool descending, const PageRequest &page)
{
    // Takes no membership lookup, so it runs before a connection is asked for.
    access::checkList(caller, collection);
    return m_pool.read([&](PgConnection &db) {
        return pages::byKey(db, collection.join(QLatin1Char('/')), key, descending, page);
    });
}

DocumentPage DocumentService::userProjects(const QString &caller, const QString &uid, const PageRequest &page)
{
    if (uid != caller)
        throw ApiError::permission(QStringLiteral("Only your own projects can be listed"));
    return m_pool.read(
        [&](PgConnection &db) { return pages::byPath(db, pages::Scope::UserProjects, uid, page, false); });
}

qint64 DocumentService::purgeAppliedBatches(std::chrono::hours keep)
{
    return m_pool.inTransaction([keep](PgConnection &db) { return appliedbatches::purge(db, keep); });
}

} // namespace velmo::server

/*
 * Keeps the outcome of each applied batch under its caller and batch id, stored as CBOR. claim,
 * the batch itself and remember must share one transaction: claim's lock lasts until that ends,
 * and the outcome then commits or rolls back together with the batch's changes.
 */
#include "applied_batches.h"

#include "batch_wire.h"
#include "pg_connection.h"

#include <QCborValue>

namespace velmo::server::appliedbatches {

std::optional<std::vector<DocumentOutcome>> claim(PgConnection &db, const QString &caller, const QString &batchId)
{
    // Named apart from document paths ("users/...") and member lists ("members of ...").
    db.exec("SELECT pg_advisory_xact_lock(hashtextextended('batch ' || $1 || ' ' || $2, 0))",
            PgParams().text(caller).text(batchId));
    const PgResult found = db.exec("SELECT outcome FROM applied_batches WHERE caller = $1 AND batch_id = $2",
                                   PgParams().text(caller).text(batchId));
    // No row means the batch is the caller's to run, with the lock still held; an applied batch
    // without outcomes gives an empty vector instead.
    if (found.rows() == 0)
        return std::nullopt;
    return batchwire::outcomesFrom(QCborValue::fromCbor(found.bytes(0, 0)).toMap());
}

void remember(PgConnection &db, const QString &caller, const QString &batchId,
              const std::vector<DocumentOutcome> &outcomes)
{
    // A plain insert is enough because claim's lock keeps a second run out.
    db.exec("INSERT INTO applied_batches (caller, batch_id, outcome) VALUES ($1, $2, $3)",
            PgParams().text(caller).text(batchId).bytes(QCborValue(batchwire::resultsMap(outcomes)).toCbor()));
}

qint64 purge(PgConnection &db, std::chrono::hours keep)
{
    const PgResult gone = db.exec("DELETE FROM applied_batches WHERE applied_at < now() - make_interval(hours => $1::int)",
                                  PgParams().integer(keep.count()));
    return gone.affected();
}

} // namespace velmo::server::appliedbatches

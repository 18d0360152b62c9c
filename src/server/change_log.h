#pragma once

#include "change_event.h"

#include <chrono>
#include <vector>

namespace velmo::server {

class PgConnection;

// The change log in PostgreSQL (table change_events): what every committed batch
// wrote or removed, numbered by one sequence across all servers, and the channel
// that wakes the servers when rows are added.
//
// Rows are numbered in commit order: a batch takes one lock just before it adds
// its rows and keeps it until it commits, so any reader that sees row n also sees
// every committed row below n, and a reader's "everything after n" never misses
// a row that commits later. (PostgreSQL orders the commits of notifying
// transactions on its own lock too, so the extra wait is small.)
namespace changelog {

inline constexpr const char *kChannel = "velmo_changes";

// Inside the batch's transaction, after its writes: adds one row per change, in
// the order given, and notifies the channel (delivered when the transaction commits).
void record(PgConnection &db, const ChangeOrigin &origin, const std::vector<ChangeEvent> &changes);

// How much one read may hold: rows, and bytes of documents and paths. The
// first row comes whatever its size; the bound decides where the page ends.
struct PageBound {
    qint64 bytes = 0;
    int rows = 0;
};

struct Page {
    std::vector<ChangeEvent> rows;
    bool more = false; // the bound ended the page: rows after its last may follow
};

// Rows after seq, every owner, in order; one page of them.
Page readAfter(PgConnection &db, qint64 after, PageBound bound);
// One owner's rows with after < seq <= through, in order; one page of them.
Page readOwner(PgConnection &db, const QString &owner, qint64 after, qint64 through, PageBound bound);
// How many of owner's rows have after < seq <= through, counting no further than limit.
qint64 countOwner(PgConnection &db, const QString &owner, qint64 after, qint64 through, qint64 limit);

// The newest number a committed row may carry (pruned rows included).
qint64 newest(PgConnection &db);
// The newest number pruning has removed (0 when none).
qint64 prunedThrough(PgConnection &db);
// Removes rows older than keep; returns how many.
qint64 prune(PgConnection &db, std::chrono::hours keep);

} // namespace changelog

} // namespace velmo::server

#pragma once

#include "document_service.h"

#include <chrono>
#include <optional>
#include <vector>

namespace velmo::server {

class PgConnection;

// The batches already applied, by caller and the batch id the desktop chose
// (table applied_batches), with the outcome they were answered with: a desktop
// that lost an answer sends the batch again and gets that outcome back instead
// of a second application (a second "add" would make a second document).
namespace appliedbatches {

// Inside the batch's transaction, before anything else: waits while a batch of
// this caller with this id runs elsewhere (a lock held to its commit), then
// gives its outcome if it was applied.
std::optional<std::vector<DocumentOutcome>> claim(PgConnection &db, const QString &caller, const QString &batchId);
// Inside the same transaction, after the batch ran.
void remember(PgConnection &db, const QString &caller, const QString &batchId,
              const std::vector<DocumentOutcome> &outcomes);
// Forgets the batches applied longer ago than keep; returns how many.
qint64 purge(PgConnection &db, std::chrono::hours keep);

} // namespace appliedbatches

} // namespace velmo::server

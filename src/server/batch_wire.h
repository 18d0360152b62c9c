#pragma once

#include "document_service.h"

#include <QCborArray>
#include <QCborMap>

#include <vector>

// The wire form of the batch route (POST /v1/documents/batch) and of the
// listing routes' paging fields:
//
//   batch:    {operations: [{op, path, data?}], batchId?} -> {results: [outcome]}
//             outcome: {exists, data?, id?} or {error, message, code?, status}
//   listings: {..., pageBytes?, after?} -> {documents: [...], next?}
namespace velmo::server::batchwire {

inline constexpr int kMaxOperations = 1000;
inline constexpr qint64 kMaxDocumentBytes = 1024 * 1024;
inline constexpr int kMaxBatchIdLength = 64;

DocumentOperation::Kind operationKind(const QString &name);

// The whole batch is checked before any of it runs: one malformed operation
// refuses the request and nothing is stored. (What only the database bounds, a
// path's length in bytes, fails the one operation when it runs.)
std::vector<DocumentOperation> parseOperations(const QCborMap &body);

// The desktop's id for the batch: "" when it gave none (older desktops);
// otherwise 1 to kMaxBatchIdLength printable ASCII characters without spaces,
// ApiError(400) if not.
QString parseBatchId(const QCborMap &body);

QCborMap outcomeMap(const DocumentOutcome &outcome);
// The outcome a map made by outcomeMap stands for.
DocumentOutcome outcomeFrom(const QCborMap &map);

// The outcomes of a batch as stored and answered: {results: [outcome]}.
QCborMap resultsMap(const std::vector<DocumentOutcome> &outcomes);
std::vector<DocumentOutcome> outcomesFrom(const QCborMap &results);

// A listing's paging fields; no "pageBytes" asks for the whole listing at once.
PageRequest parsePageRequest(const QCborMap &body);

} // namespace velmo::server::batchwire

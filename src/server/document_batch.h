#pragma once

#include "copy_membership.h"
#include "document_service.h"

#include <map>
#include <vector>

namespace velmo::server {

class PgConnection;

// One batch of document operations inside one transaction, in few statements
// whatever its size:
//
//  1. every document the batch writes is locked (an advisory lock per path, in
//     path order, so batches touching the same documents run one after the
//     other and never deadlock; also where a document does not exist yet), and
//     with them the member lists its rights depend on (shared) or it changes
//     (exclusive): see CopyMembership;
//  2. the member lists of the other users' copies it touches are read, then the
//     documents it reads or patches, in one statement each (those it patches
//     with their rows locked): every right is decided by the state committed
//     before the batch, never by the batch's own operations;
//  3. the operations run in order against that working set, each checked and
//     each with its own outcome: a refused or failing one (a path too long to
//     store included) changes nothing;
//  4. what changed is written back in one statement per kind (upsert, delete),
//     and added to the change log (a row per document written or really removed).
//
// A fan-out of one change to fifty members' copies is thus a handful of round
// trips to the database instead of a hundred and fifty.
class DocumentBatch {
public:
    // origin: who makes the changes, recorded with every one (see change_log.h).
    DocumentBatch(PgConnection &db, QString caller, ChangeOrigin origin)
        : m_db(db), m_caller(std::move(caller)), m_origin(std::move(origin)), m_membership(db, m_caller)
    {
    }

    std::vector<DocumentOutcome> run(const std::vector<DocumentOperation> &operations);

private:
    struct Entry {
        bool exists = false;
        QByteArray data; // the stored CBOR map
        bool dirty = false;
    };

    void lock(const std::vector<DocumentOperation> &operations);
    void prefetch(const std::vector<DocumentOperation> &operations);
    Entry &entry(const QStringList &segments);
    DocumentOutcome apply(const DocumentOperation &op);
    void flush();

    PgConnection &m_db;
    const QString m_caller;
    const ChangeOrigin m_origin;
    CopyMembership m_membership;
    std::map<QString, Entry> m_working; // by document path
};

} // namespace velmo::server

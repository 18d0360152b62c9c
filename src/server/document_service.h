#pragma once

#include "api_error.h"
#include "change_event.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <chrono>
#include <optional>
#include <vector>

namespace velmo::server {

class PgPool;

// One operation of a batch, already parsed and checked for shape.
struct DocumentOperation {
    enum class Kind { Read, Exists, Replace, Update, Merge, Remove, Add };
    Kind kind = Kind::Read;
    QStringList segments; // a document path; for Add the collection path
    QVariantMap data;     // Replace, Update, Merge, Add
    QByteArray encoded;   // the stored form of data (Replace, Add)
};

struct DocumentOutcome {
    bool exists = false;
    QByteArray data; // Read: the stored CBOR map
    QString id;      // Add: the new id
    std::optional<ApiError> error;
};

// A stored document as it leaves the server: where it is and its CBOR bytes.
struct StoredDocument {
    QString collection;
    QString id;
    QByteArray data;
};

// Which page of a listing to answer. A listing answers in pages bounded by
// bytes when asked to: pageBytes of documents at most (at least one document),
// and a cursor to continue after the last one. Without pageBytes it answers
// everything at once, up to DocumentService::kMaxUnpagedBytes (413 beyond).
struct PageRequest {
    qint64 pageBytes = 0; // 0: everything at once
    QByteArray after;     // the cursor of the page before ("" for the first)
};

struct DocumentPage {
    std::vector<StoredDocument> documents;
    QByteArray next; // where the next page starts; "" after the last
};

// The document operations of the API over PostgreSQL, with the embedded store's
// semantics: replace creates or overwrites; update on a missing document is
// not found; merge creates; remove of a missing document is no error; add
// makes a 20-character id; listings come ordered by id, queries by one key in
// the one total order over types, ties by id.
class DocumentService {
public:
    static constexpr qint64 kMaxPageBytes = 8 * 1024 * 1024;
    static constexpr qint64 kMaxUnpagedBytes = 16 * 1024 * 1024;
    static constexpr qint64 kMaxCursorBytes = 2 * 1024 * 1024;

    explicit DocumentService(PgPool &pool) : m_pool(pool) {}

    // Every operation in one transaction; each gets its own outcome. An
    // operation refused (permission) or failing on its document (not found)
    // changes nothing and leaves the others to commit.
    // origin: who made the changes, kept with them in the change log. batchId:
    // the desktop's own id for this batch ("" when it gave none). A batch that
    // writes is applied once per caller and batch id: a repeat (a desktop that
    // lost the answer and sent it again) gets the first outcome and changes
    // nothing, also while the first is still running (it waits for it). A batch
    // that only reads runs again.
    std::vector<DocumentOutcome> runBatch(const QString &caller, const ChangeOrigin &origin, const QString &batchId,
                                          const std::vector<DocumentOperation> &operations);

    // Ordered by id. Another member's sub-collection shows ids only (access_rules.h).
    DocumentPage list(const QString &caller, const QStringList &collection, const PageRequest &page = {});
    // Ordered by the key's value, ties by id; the cursor holds (value, id), so a
    // page continues where the one before ended whatever was written meanwhile.
    DocumentPage query(const QString &caller, const QStringList &collection, const QString &key, bool descending,
                       const PageRequest &page = {});
    // users/{uid}/departments/*/projects/*, ordered by department, then id; only the caller's own.
    DocumentPage userProjects(const QString &caller, const QString &uid, const PageRequest &page = {});

    // Forgets the batch ids applied longer ago than keep (the change log's own
    // retention: a desktop retries within minutes); returns how many.
    qint64 purgeAppliedBatches(std::chrono::hours keep);

private:
    PgPool &m_pool;
};

} // namespace velmo::server

#pragma once

#include "api_error.h"
#include "change_event.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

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

// The document operations of the API over PostgreSQL, with the embedded store's
// semantics: replace creates or overwrites; update on a missing document is
// not found; merge creates; remove of a missing document is no error; add
// makes a 20-character id; listings come ordered by id, queries by one key in
// the one total order over types, ties by id.
class DocumentService {
public:
    explicit DocumentService(PgPool &pool) : m_pool(pool) {}

    // Every operation in one transaction; each gets its own outcome. An
    // operation refused (permission) or failing on its document (not found)
    // changes nothing and leaves the others to commit.
    // origin: who made the changes, kept with them in the change log. batchId:
    // the desktop's own id for this batch ("" when it gave none).
    std::vector<DocumentOutcome> runBatch(const QString &caller, const ChangeOrigin &origin, const QString &batchId,
                                          const std::vector<DocumentOperation> &operations);

    std::vector<StoredDocument> list(const QString &caller, const QStringList &collection);
    std::vector<StoredDocument> query(const QString &caller, const QStringList &collection, const QString &key,
                                      bool descending);
    // users/{uid}/departments/*/projects/*, ordered by department, then id; only the caller's own.
    std::vector<StoredDocument> userProjects(const QString &caller, const QString &uid);

private:
    PgPool &m_pool;
};

} // namespace velmo::server

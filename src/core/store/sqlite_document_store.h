#pragma once

#include "store/document_store.h"

#include <memory>

namespace velmo {

class SqliteDatabase;
class WriteQueue;

// The embedded document store: every document is one row of the documents table
// (collection path text, id, CBOR of its key/value map) in the shared SQLite
// database. All statements run on the database's worker thread; the calling
// thread only converts values and awaits.
//
// - Values are checked (and for replace/add encoded) on the calling thread, so a
//   value the store cannot keep fails at once with PlatformError(Invalid) and
//   nothing is written (see cbor_codec.h).
// - Writes waiting on the worker together commit in one transaction (see
//   WriteQueue); each call still gets its own result, in call order.
// - update and merge read, change and write the document inside one transaction;
//   the change is made in the stored bytes (cbor::patched) unless they are not of
//   the plain form, when the document is decoded, changed and encoded again.
// - A stored document whose bytes no longer decode reads as an existing document
//   with no keys; update and merge then start from no keys.
// - list and query read the collection in pages of kPageSize rows inside one read
//   transaction and return every document.
// - listUserProjects reads the partial index documents_user_projects over the
//   range of collections that start with "users/{uid}/departments/".
// - query orders by compareValues (value_order.h), ties by id; Descending is the
//   exact reverse of Ascending (ties by id descending).
class SqliteDocumentStore : public DocumentStore {
public:
    static constexpr int kPageSize = 1024;

    explicit SqliteDocumentStore(std::shared_ptr<SqliteDatabase> database);
    ~SqliteDocumentStore() override;

    QCoro::Task<Document> read(DocumentPath path) override;
    QCoro::Task<bool> exists(DocumentPath path) override;
    QCoro::Task<> replace(DocumentPath path, QVariantMap data) override;
    QCoro::Task<> update(DocumentPath path, QVariantMap data) override;
    QCoro::Task<> merge(DocumentPath path, QVariantMap data) override;
    QCoro::Task<> remove(DocumentPath path) override;
    QCoro::Task<QString> add(CollectionPath collection, QVariantMap data) override;
    QString newId(const CollectionPath &collection) override;
    QCoro::Task<DocumentList> list(CollectionPath collection) override;
    QCoro::Task<DocumentList> query(CollectionPath collection, QString key, SortOrder order) override;
    QCoro::Task<LocatedDocumentList> listUserProjects(QString uid) override;
    // The sink takes the rows on the worker, straight from SQLite's row.
    QCoro::Task<> listRows(CollectionPath collection, std::shared_ptr<RowSink> sink) override;
    QCoro::Task<> queryRows(CollectionPath collection, QString key, SortOrder order,
                            std::shared_ptr<RowSink> sink) override;
    // One write for the whole batch, applied inside one transaction; each
    // document is changed in its bytes where they allow it (see cbor_patch.h).
    QCoro::Task<WriteOutcomes> updateEach(QList<DocumentPath> paths, QVariantMap data) override;
    QCoro::Task<> replaceAll(QList<std::pair<DocumentPath, QVariantMap>> documents) override;

    // The statement listUserProjects runs (?1 and ?2 bound to the collection range),
    // exposed so that a test can ask SQLite how it plans it.
    static const char *const kSelectUserProjects;

private:
    const std::shared_ptr<SqliteDatabase> m_database;
    const std::shared_ptr<WriteQueue> m_writes;
};

} // namespace velmo

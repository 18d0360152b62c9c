#pragma once

#include "store/document_store.h"

#include <QCborArray>
#include <QCborMap>

#include <memory>

namespace velmo {

class ApiClient;
class ChangeFeed;
class ChangeStream;
class DocumentBatch;

// The document store of a Velmo team server. The server keeps the embedded
// store's semantics; this side only carries the calls.
//
// Reads and writes started in one turn of the event loop (a fan-out to every
// member's copy, the loads a screen starts together) travel as one request and
// commit in one transaction on the server, each keeping its own result. A
// batch holds at most kMaxBatch operations and about kMaxBatchBytes of
// documents (well under what the server takes in one request); more start a
// new one.
//
// Every batch carries an id of its own. A batch whose answer was lost (the
// connection broke, the answer did not come in time) is sent again with the
// same id, up to kMaxAttempts times in all: the server applies a batch id once
// and answers a repeat with the first outcome, so a retried "add" makes one
// document.
//
// Listings are asked for in pages of about kPageBytes and the pages followed to
// the end: neither side holds a large listing as one answer.
//
// As on the embedded store, what was started first is applied first: a batch
// goes out once the one before it has been answered, and a listing once every
// batch started before it has been answered.
//
// While a session is open, the changes other desktops make to the user's tree
// arrive on changeFeed() through the server's change stream.
class RemoteDocumentStore : public DocumentStore {
public:
    static constexpr int kMaxBatch = 500;
    static constexpr qint64 kMaxBatchBytes = 8 * 1024 * 1024;
    static constexpr int kMaxAttempts = 3;
    static constexpr qint64 kPageBytes = 4 * 1024 * 1024;

    explicit RemoteDocumentStore(std::shared_ptr<ApiClient> api);
    ~RemoteDocumentStore() override;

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
    // The sink takes the server's own bytes of each document.
    QCoro::Task<> listRows(CollectionPath collection, std::shared_ptr<RowSink> sink) override;
    QCoro::Task<> queryRows(CollectionPath collection, QString key, SortOrder order,
                            std::shared_ptr<RowSink> sink) override;
    ChangeFeed *changeFeed() override;
    ChangeStream *changeStream() const { return m_stream.get(); }

private:
    // Every page of a listing route's answer ([name, data] rows), once every
    // batch started before it was answered.
    QCoro::Task<QCborArray> listing(QString route, QCborMap request);
    // Adds the operation to the batch of this turn and returns that batch and
    // the operation's place in it.
    std::pair<std::shared_ptr<DocumentBatch>, int> enqueue(const QString &op, const QString &path,
                                                          const QVariantMap *data);
    // A new batch after the pending one, sent once this turn is over.
    void startBatch();

    const std::shared_ptr<ApiClient> m_api;
    std::shared_ptr<DocumentBatch> m_pending;
    const std::unique_ptr<ChangeFeed> m_feed;
    const std::unique_ptr<ChangeStream> m_stream;
};

} // namespace velmo

#pragma once

#include "store/document_store.h"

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
// batch holds at most kMaxBatch operations; more start a new one.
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
    // The answer of a listing route, once every batch started before it was answered.
    QCoro::Task<QCborMap> listing(QString route, QCborMap request);
    // Adds the operation to the batch of this turn and returns that batch and
    // the operation's place in it.
    std::pair<std::shared_ptr<DocumentBatch>, int> enqueue(const QString &op, const QString &path,
                                                          const QVariantMap *data);

    const std::shared_ptr<ApiClient> m_api;
    std::shared_ptr<DocumentBatch> m_pending;
    const std::unique_ptr<ChangeFeed> m_feed;
    const std::unique_ptr<ChangeStream> m_stream;
};

} // namespace velmo

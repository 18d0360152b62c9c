/*
 * Gives stores default versions of the row listings and batch writes, built from their own list(),
 * query(), update() and replace(). The batch calls start every write before awaiting the first;
 * updateEach then records each failure, while replaceAll throws one.
 */
#include "store/document_store.h"

#include "values/cbor_codec.h"

namespace velmo {

namespace {

// The documents are already in their final order, so reorder() is not needed. The bytes passed to
// row() are temporaries, gone when it returns.
void sendDocuments(const DocumentList &docs, RowSink &sink)
{
    sink.expect(docs.size());
    for (const Document &doc : docs)
        sink.row(doc.id.toUtf8(), cbor::encode(doc.data));
}

} // namespace

QCoro::Task<> DocumentStore::listRows(CollectionPath collection, std::shared_ptr<RowSink> sink)
{
    QCoro::Task<DocumentList> listing = list(std::move(collection));
    const DocumentList docs = co_await listing;
    sendDocuments(docs, *sink);
}

QCoro::Task<> DocumentStore::queryRows(CollectionPath collection, QString key, SortOrder order,
                                       std::shared_ptr<RowSink> sink)
{
    QCoro::Task<DocumentList> listing = query(std::move(collection), std::move(key), order);
    const DocumentList docs = co_await listing;
    sendDocuments(docs, *sink);
}

QCoro::Task<WriteOutcomes> DocumentStore::updateEach(QList<DocumentPath> paths, QVariantMap data)
{
    // Throws for data that cannot be stored before any write has started.
    cbor::check(data);
    std::vector<QCoro::Task<>> started;
    started.reserve(std::size_t(paths.size()));
    WriteOutcomes outcomes(std::size_t(paths.size()));
    // All started in one turn, as a fan-out starts them (a team server store sends
    // them in one request).
    for (const DocumentPath &path : std::as_const(paths))
        started.push_back(update(path, data));
    // Outcomes match paths by position: if the second of three documents is missing, the result is
    // null, its exception, null.
    for (std::size_t i = 0; i < started.size(); ++i) {
        try {
            co_await std::move(started[i]);
        } catch (...) {
            outcomes[i] = std::current_exception();
        }
    }
    co_return outcomes;
}

QCoro::Task<> DocumentStore::replaceAll(QList<std::pair<DocumentPath, QVariantMap>> documents)
{
    std::vector<QCoro::Task<>> started;
    started.reserve(std::size_t(documents.size()));
    for (auto &[path, data] : documents)
        started.push_back(replace(std::move(path), std::move(data)));
    // Every write is awaited even after a failure. If the second and third of three fail, the
    // second's exception is thrown, and the first stays stored.
    std::exception_ptr first;
    for (QCoro::Task<> &write : started) {
        try {
            co_await std::move(write);
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    }
    if (first)
        std::rethrow_exception(first);
}

} // namespace velmo

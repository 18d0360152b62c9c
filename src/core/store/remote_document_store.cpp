#include "store/remote_document_store.h"

#include "net/api_client.h"
#include "net/change_stream.h"
#include "store/change_feed.h"
#include "values/cbor_codec.h"
#include "values/ids.h"
#include "values/platform_error.h"

#include <QCborArray>
#include <QCoroSignal>
#include <QCoroTimer>
#include <QTimer>

#include <exception>
#include <utility>
#include <vector>

namespace velmo {

// The operations of one turn of the event loop, sent together once the turn is over.
class DocumentBatch : public QObject {
    Q_OBJECT
public:
    const QString id = generateId(); // the server applies a batch id once
    QCborArray operations;
    qint64 bytes = 0; // of the operations' documents and paths
    QCborArray results;
    std::exception_ptr failure; // the request as a whole failed
    // The batch before this one: this one goes out once that one has been answered.
    std::shared_ptr<DocumentBatch> previous;
    bool started = false; // waiting for the one before, or sent
    bool sent = false;
    bool done = false;

    void complete()
    {
        done = true;
        Q_EMIT finished();
    }

Q_SIGNALS:
    void finished();
};

namespace {

// Returns once the batch (when there is one) has been answered.
QCoro::Task<> answered(std::shared_ptr<DocumentBatch> batch)
{
    if (batch && !batch->done)
        co_await qCoro(batch.get(), &DocumentBatch::finished);
}

// Batches go out one after another, each once the one before has been answered,
// so that the server applies them in the order they were started, as the
// embedded store does: a read started after a write sees it. Operations started
// while a batch waits join it.
// Sends the batch, and sends it again while its answer is lost on the way (the
// server answers a repeat of the id with the first outcome), a little later
// each time. Throws what ended the last attempt.
QCoro::Task<QCborMap> postBatch(std::shared_ptr<ApiClient> api, QCborMap body)
{
    const QString route = QStringLiteral("/v1/documents/batch");
    for (int attempt = 1;; ++attempt) {
        bool lost = false;
        try {
            QCborMap answer = co_await api->post(route, body);
            co_return answer;
        } catch (const PlatformError &error) {
            if (error.kind() != PlatformError::Kind::Network || attempt >= RemoteDocumentStore::kMaxAttempts)
                throw;
            lost = true;
        }
        if (lost)
            co_await QCoro::sleepFor(std::chrono::milliseconds(200 * attempt));
    }
}

// Batches go out one after another, each once the one before has been answered,
// so that the server applies them in the order they were started, as the
// embedded store does: a read started after a write sees it. Operations started
// while a batch waits join it.
QCoro::Task<> sendBatch(std::shared_ptr<ApiClient> api, std::shared_ptr<DocumentBatch> batch)
{
    batch->started = true;
    const std::shared_ptr<DocumentBatch> previous = std::exchange(batch->previous, nullptr);
    QCoro::Task<> waiting = answered(previous); // named: g++ 12 mishandles temporaries inside co_await
    co_await waiting;
    batch->sent = true;
    try {
        const QCborMap body{{QStringLiteral("operations"), batch->operations}, {QStringLiteral("batchId"), batch->id}};
        const QCborMap answer = co_await postBatch(api, body);
        batch->results = answer.value(QStringLiteral("results")).toArray();
        if (batch->results.size() != batch->operations.size())
            throw PlatformError(PlatformError::Kind::Internal, QStringLiteral("The server's answer could not be read"));
    } catch (...) {
        batch->failure = std::current_exception();
    }
    batch->complete();
}

// Waits for the batch and hands out the result of the operation at index.
QCoro::Task<QCborMap> resultOf(std::shared_ptr<DocumentBatch> batch, int index)
{
    if (!batch->done)
        co_await qCoro(batch.get(), &DocumentBatch::finished);
    if (batch->failure)
        std::rethrow_exception(batch->failure);
    const QCborMap result = batch->results.at(index).toMap();
    const QString error = result.value(QStringLiteral("error")).toString();
    if (!error.isEmpty())
        throw PlatformError(kindFromName(error), result.value(QStringLiteral("message")).toString(),
                            result.value(QStringLiteral("code")).toString());
    co_return result;
}

QByteArray collectionText(const CollectionPath &collection)
{
    if (!collection.isValid())
        throw PlatformError(PlatformError::Kind::Invalid, QStringLiteral("No collection path given"));
    return collection.toString().toUtf8();
}

void checkDocumentPath(const DocumentPath &path)
{
    if (!path.isValid() || path.segments().size() < 2)
        throw PlatformError(PlatformError::Kind::Invalid, QStringLiteral("No document path given"));
}

Document documentFrom(const QString &id, const QCborValue &data, cbor::TextCache *texts)
{
    Document doc;
    doc.id = id;
    doc.exists = true;
    doc.data = cbor::decode(data.toByteArray(), texts).value_or(QVariantMap());
    return doc;
}

DocumentList documentsFrom(const QCborArray &rows)
{
    cbor::TextCache texts;
    DocumentList out;
    out.reserve(rows.size());
    for (const QCborValue &row : rows) {
        const QCborArray pair = row.toArray();
        out.append(documentFrom(pair.at(0).toString(), pair.at(1), &texts));
    }
    return out;
}

QCborMap queryRequest(const CollectionPath &collection, const QString &key, SortOrder order)
{
    return QCborMap{{QStringLiteral("collection"), QString::fromUtf8(collectionText(collection))},
                    {QStringLiteral("key"), key},
                    {QStringLiteral("order"),
                     order == SortOrder::Descending ? QStringLiteral("desc") : QStringLiteral("asc")}};
}

// The rows of a listing's answer as the server sent them: [id, CBOR bytes] pairs.
void rowsFrom(const QCborArray &rows, RowSink &sink)
{
    sink.expect(rows.size());
    for (const QCborValue &row : rows) {
        const QCborArray pair = row.toArray();
        sink.row(pair.at(0).toString().toUtf8(), pair.at(1).toByteArray());
    }
}

} // namespace

RemoteDocumentStore::RemoteDocumentStore(std::shared_ptr<ApiClient> api)
    : m_api(std::move(api)), m_feed(std::make_unique<ChangeFeed>()),
      m_stream(std::make_unique<ChangeStream>(m_api, m_feed.get()))
{
    Q_ASSERT(m_api);
}

RemoteDocumentStore::~RemoteDocumentStore()
{
    // Operations already started still go out (their callers are waiting).
    if (m_pending && !m_pending->started)
        sendBatch(m_api, m_pending);
}

std::pair<std::shared_ptr<DocumentBatch>, int> RemoteDocumentStore::enqueue(const QString &op, const QString &path,
                                                                           const QVariantMap *data)
{
    QCborMap operation{{QStringLiteral("op"), op}, {QStringLiteral("path"), path}};
    qint64 bytes = path.size() * 3 + 32; // a path's UTF-8 at most, and the map around it
    if (data) {
        const QByteArray encoded = cbor::encode(*data); // refuses what cannot be stored, at once
        bytes += encoded.size();
        operation.insert(QStringLiteral("data"), encoded);
    }
    const bool full = m_pending
        && (m_pending->operations.size() >= kMaxBatch
            || (!m_pending->operations.isEmpty() && m_pending->bytes + bytes > kMaxBatchBytes));
    if (!m_pending || m_pending->sent || full)
        startBatch();
    m_pending->operations.append(operation);
    m_pending->bytes += bytes;
    return {m_pending, int(m_pending->operations.size() - 1)};
}

void RemoteDocumentStore::startBatch()
{
    auto batch = std::make_shared<DocumentBatch>();
    if (m_pending && !m_pending->done)
        batch->previous = m_pending;
    m_pending = batch;
    std::shared_ptr<ApiClient> api = m_api;
    // Sent once everything started in this turn has joined.
    QTimer::singleShot(0, batch.get(), [api, batch] {
        if (!batch->started)
            sendBatch(api, batch);
    });
}

QCoro::Task<Document> RemoteDocumentStore::read(DocumentPath path)
{
    checkDocumentPath(path);
    auto [batch, index] = enqueue(QStringLiteral("read"), path.toString(), nullptr);
    const QCborMap result = co_await resultOf(batch, index);
    Document doc;
    doc.id = path.id();
    if (result.value(QStringLiteral("exists")).toBool())
        doc = documentFrom(path.id(), result.value(QStringLiteral("data")), nullptr);
    co_return doc;
}

QCoro::Task<bool> RemoteDocumentStore::exists(DocumentPath path)
{
    checkDocumentPath(path);
    auto [batch, index] = enqueue(QStringLiteral("exists"), path.toString(), nullptr);
    const QCborMap result = co_await resultOf(batch, index);
    co_return result.value(QStringLiteral("exists")).toBool();
}

QCoro::Task<> RemoteDocumentStore::replace(DocumentPath path, QVariantMap data)
{
    checkDocumentPath(path);
    auto [batch, index] = enqueue(QStringLiteral("replace"), path.toString(), &data);
    co_await resultOf(batch, index);
}

QCoro::Task<> RemoteDocumentStore::update(DocumentPath path, QVariantMap data)
{
    checkDocumentPath(path);
    auto [batch, index] = enqueue(QStringLiteral("update"), path.toString(), &data);
    co_await resultOf(batch, index);
}

QCoro::Task<> RemoteDocumentStore::merge(DocumentPath path, QVariantMap data)
{
    checkDocumentPath(path);
    auto [batch, index] = enqueue(QStringLiteral("merge"), path.toString(), &data);
    co_await resultOf(batch, index);
}

QCoro::Task<> RemoteDocumentStore::remove(DocumentPath path)
{
    checkDocumentPath(path);
    auto [batch, index] = enqueue(QStringLiteral("remove"), path.toString(), nullptr);
    co_await resultOf(batch, index);
}

QCoro::Task<QString> RemoteDocumentStore::add(CollectionPath collection, QVariantMap data)
{
    const QString target = QString::fromUtf8(collectionText(collection));
    auto [batch, index] = enqueue(QStringLiteral("add"), target, &data);
    const QCborMap result = co_await resultOf(batch, index);
    co_return result.value(QStringLiteral("id")).toString();
}

QString RemoteDocumentStore::newId(const CollectionPath &collection)
{
    Q_UNUSED(collection);
    return generateId();
}

QCoro::Task<QCborArray> RemoteDocumentStore::listing(QString route, QCborMap request)
{
    std::shared_ptr<ApiClient> api = m_api;
    // A listing sees every write started before it.
    const std::shared_ptr<DocumentBatch> earlier = m_pending;
    QCoro::Task<> waiting = answered(earlier); // named: g++ 12 mishandles temporaries inside co_await
    co_await waiting;
    request.insert(QStringLiteral("pageBytes"), kPageBytes);
    QCborArray rows;
    for (;;) {
        const QCborMap page = co_await api->post(route, request);
        for (const QCborValue &row : page.value(QStringLiteral("documents")).toArray())
            rows.append(row);
        const QCborValue next = page.value(QStringLiteral("next"));
        if (!next.isByteArray())
            break;
        request.insert(QStringLiteral("after"), next);
    }
    co_return rows;
}

QCoro::Task<DocumentList> RemoteDocumentStore::list(CollectionPath collection)
{
    const QCborMap request{{QStringLiteral("collection"), QString::fromUtf8(collectionText(collection))}};
    QCoro::Task<QCborArray> rows = listing(QStringLiteral("/v1/documents/list"), request);
    co_return documentsFrom(co_await rows);
}

QCoro::Task<DocumentList> RemoteDocumentStore::query(CollectionPath collection, QString key, SortOrder order)
{
    QCoro::Task<QCborArray> rows = listing(QStringLiteral("/v1/documents/query"), queryRequest(collection, key, order));
    co_return documentsFrom(co_await rows);
}

QCoro::Task<> RemoteDocumentStore::listRows(CollectionPath collection, std::shared_ptr<RowSink> sink)
{
    const QCborMap request{{QStringLiteral("collection"), QString::fromUtf8(collectionText(collection))}};
    QCoro::Task<QCborArray> rows = listing(QStringLiteral("/v1/documents/list"), request);
    rowsFrom(co_await rows, *sink);
}

QCoro::Task<> RemoteDocumentStore::queryRows(CollectionPath collection, QString key, SortOrder order,
                                             std::shared_ptr<RowSink> sink)
{
    QCoro::Task<QCborArray> rows = listing(QStringLiteral("/v1/documents/query"), queryRequest(collection, key, order));
    rowsFrom(co_await rows, *sink);
}

ChangeFeed *RemoteDocumentStore::changeFeed()
{
    return m_feed.get();
}

QCoro::Task<LocatedDocumentList> RemoteDocumentStore::listUserProjects(QString uid)
{
    checkPathSegment(uid);
    const QCborMap request = QCborMap{{QStringLiteral("uid"), uid}};
    QCoro::Task<QCborArray> rows = listing(QStringLiteral("/v1/documents/user-projects"), request);
    const QCborArray found = co_await rows;
    cbor::TextCache texts;
    LocatedDocumentList out;
    for (const QCborValue &row : found) {
        const QCborArray pair = row.toArray();
        const QStringList segments = pair.at(0).toString().split(QLatin1Char('/'));
        if (segments.size() != 6)
            throw PlatformError(PlatformError::Kind::Internal, QStringLiteral("The server's answer could not be read"));
        LocatedDocument located;
        located.path = paths::project(segments.at(1), segments.at(3), segments.at(5));
        located.document = documentFrom(segments.at(5), pair.at(1), &texts);
        out.append(std::move(located));
    }
    co_return out;
}

} // namespace velmo

#include "remote_document_store.moc"

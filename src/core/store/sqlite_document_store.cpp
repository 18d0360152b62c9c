#include "store/sqlite_document_store.h"

#include "store/sqlite_database.h"
#include "store/sqlite_statement.h"
#include "store/value_order.h"
#include "store/write_queue.h"
#include "values/cbor_codec.h"
#include "values/cbor_document_view.h"
#include "values/cbor_patch.h"
#include "values/ids.h"
#include "values/platform_error.h"

#include <sqlite3.h>

#include <algorithm>
#include <numeric>
#include <vector>

namespace velmo {

namespace {

const char *const kSelectData = "SELECT data FROM documents WHERE collection = ?1 AND id = ?2";
const char *const kSelectExists = "SELECT 1 FROM documents WHERE collection = ?1 AND id = ?2";
const char *const kSelectPage =
    "SELECT id, data FROM documents WHERE collection = ?1 AND id > ?2 ORDER BY id LIMIT ?3";
const char *const kUpsert = "INSERT INTO documents (collection, id, data) VALUES (?1, ?2, ?3) "
                            "ON CONFLICT (collection, id) DO UPDATE SET data = excluded.data";
const char *const kInsert = "INSERT INTO documents (collection, id, data) VALUES (?1, ?2, ?3)";
const char *const kDelete = "DELETE FROM documents WHERE collection = ?1 AND id = ?2";

// The LIKE term repeats the partial index's condition word for word, which is
// what lets SQLite use that index; the range narrows it to one user.
const char *const kUserProjects =
    "SELECT collection, id, data FROM documents "
    "WHERE collection LIKE 'users/%/departments/%/projects' AND collection >= ?1 AND collection < ?2 "
    "ORDER BY collection, id";

// Tries for an id that is not taken yet; with 62^20 ids a second try is already
// beyond reason.
constexpr int kAddAttempts = 5;

// A document's row key, in the UTF-8 the statements bind.
struct RowKey {
    QByteArray collection;
    QByteArray id;
    QString path;
};

RowKey rowKey(const DocumentPath &path)
{
    if (!path.isValid() || path.segments().size() < 2)
        throw PlatformError(PlatformError::Kind::Invalid, QStringLiteral("No document path given"));
    return {path.parent().toString().toUtf8(), path.id().toUtf8(), path.toString()};
}

QByteArray collectionKey(const CollectionPath &collection)
{
    if (!collection.isValid())
        throw PlatformError(PlatformError::Kind::Invalid, QStringLiteral("No collection path given"));
    return collection.toString().toUtf8();
}

void bindKey(SqliteStatement &statement, const RowKey &key)
{
    statement.bindText(1, key.collection);
    statement.bindText(2, key.id);
}

QVariantMap decodeData(const QByteArray &bytes, cbor::TextCache *cache = nullptr)
{
    // Damaged bytes read as a document without keys; the row itself stays as it is.
    return cbor::decode(bytes, cache).value_or(QVariantMap());
}

// A read-only snapshot for reads that take more than one statement.
class ReadTransaction {
public:
    ReadTransaction(SqliteDatabase &database, sqlite3 *db) : m_database(database), m_db(db)
    {
        SqliteStatement(m_database, m_db, "BEGIN").run();
    }
    ~ReadTransaction()
    {
        if (!sqlite3_get_autocommit(m_db)) {
            try {
                SqliteStatement(m_database, m_db, "COMMIT").run();
            } catch (const PlatformError &) {
                sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            }
        }
    }
    ReadTransaction(const ReadTransaction &) = delete;
    ReadTransaction &operator=(const ReadTransaction &) = delete;

private:
    SqliteDatabase &m_database;
    sqlite3 *m_db;
};

// Every row of the collection in id order, read in pages inside one read
// transaction; onRow(id, data) sees SQLite's own bytes.
template<typename OnRow>
void readRowsOnWorker(SqliteDatabase &database, sqlite3 *db, const QByteArray &collection, OnRow onRow)
{
    const ReadTransaction snapshot(database, db);
    QByteArray after; // every id is non-empty, so "" starts before the first one
    for (;;) {
        SqliteStatement page(database, db, kSelectPage);
        page.bindText(1, collection);
        page.bindText(2, after);
        page.bindInt(3, SqliteDocumentStore::kPageSize);
        int rows = 0;
        while (page.step()) {
            const QByteArrayView id = page.textView(0);
            onRow(id, page.blobView(1));
            if (++rows == SqliteDocumentStore::kPageSize)
                after = id.toByteArray(); // the row's own bytes go with the next step
        }
        if (rows < SqliteDocumentStore::kPageSize)
            return;
    }
}

DocumentList listOnWorker(SqliteDatabase &database, sqlite3 *db, const QByteArray &collection)
{
    cbor::TextCache texts; // the keys and common values of the collection, held once
    DocumentList out;
    readRowsOnWorker(database, db, collection, [&](QByteArrayView id, const QByteArray &data) {
        Document doc;
        doc.id = QString::fromUtf8(id);
        doc.exists = true;
        doc.data = decodeData(data, &texts);
        out.append(std::move(doc));
    });
    return out;
}

// The value a document holds under key, as decode() would give it.
QVariant valueAt(const QByteArray &data, std::string_view key)
{
    QVariant found;
    cbor::DocumentView view(data);
    while (view.next()) {
        if (view.key() == key)
            found = view.toVariant(); // a repeated key: the last one counts, as in decode()
    }
    if (view.isPlain())
        return found;
    return decodeData(data).value(QString::fromUtf8(key.data(), qsizetype(key.size())));
}

// The value under key, held for sorting, as decode() would give it; a timestamp is
// read straight from its bytes.
SortValue sortValueAt(QByteArrayView data, std::string_view key)
{
    std::optional<qint64> ms;
    bool found = false;
    cbor::DocumentView view(data);
    while (view.next()) {
        if (view.key() == key) {
            found = true;
            ms = view.timestampMs(); // a repeated key: the last one counts, as in decode()
        }
    }
    if (view.isPlain() && !found)
        return SortValue(QVariant());
    if (view.isPlain() && ms)
        return SortValue::timestamp(*ms);
    return SortValue(valueAt(data.toByteArray(), key));
}

// The stable order of query(): by compareValues of the key, ties in id order (the
// order the values come in); Descending is the exact reverse.
std::vector<qsizetype> orderByKey(const std::vector<SortValue> &values, SortOrder order)
{
    std::vector<qsizetype> index(values.size());
    std::iota(index.begin(), index.end(), qsizetype(0));
    std::stable_sort(index.begin(), index.end(),
                     [&values](qsizetype a, qsizetype b) { return compare(values[a], values[b]) < 0; });
    if (order == SortOrder::Descending)
        std::reverse(index.begin(), index.end());
    return index;
}

DocumentList sortByKey(DocumentList docs, const QString &key, SortOrder order)
{
    // docs come ordered by id; a stable sort on the key alone keeps ties in id order.
    std::vector<SortValue> values;
    values.reserve(docs.size());
    for (const Document &doc : std::as_const(docs))
        values.emplace_back(doc.data.value(key));
    DocumentList out;
    out.reserve(docs.size());
    for (qsizetype i : orderByKey(values, order))
        out.append(std::move(docs[i]));
    return out;
}

// The stored document with the patch's keys set: changed in its bytes when they
// are of the plain form, else decoded (damaged bytes as no keys), changed and
// encoded again.
QByteArray patchedBytes(const QByteArray &stored, const QVariantMap &patch)
{
    if (std::optional<QByteArray> bytes = cbor::patched(stored, patch))
        return *std::move(bytes);
    QVariantMap data = decodeData(stored);
    for (auto it = patch.cbegin(); it != patch.cend(); ++it)
        data.insert(it.key(), it.value());
    return cbor::encode(data);
}

// Stores the bytes as the document at key, created or replaced.
void upsertRow(SqliteDatabase &database, sqlite3 *db, const RowKey &key, const QByteArray &bytes)
{
    SqliteStatement upsert(database, db, kUpsert);
    bindKey(upsert, key);
    upsert.bindBlob(3, bytes);
    upsert.run();
}

// Read-modify-write of one document inside the write's transaction.
void patchOnWorker(SqliteDatabase &database, sqlite3 *db, const RowKey &key, const QVariantMap &patch,
                   bool mustExist)
{
    QByteArray bytes;
    bool found = false;
    {
        SqliteStatement select(database, db, kSelectData);
        bindKey(select, key);
        if (select.step()) {
            found = true;
            bytes = patchedBytes(select.blobView(0), patch);
        }
    }
    if (!found && mustExist)
        throw PlatformError(PlatformError::Kind::NotFound, QStringLiteral("No document at %1").arg(key.path));
    if (!found)
        bytes = cbor::encode(patch);
    upsertRow(database, db, key, bytes);
}

// Queues a write and waits until the transaction holding it has committed.
QCoro::Task<> submit(std::shared_ptr<SqliteDatabase> database, std::shared_ptr<WriteQueue> writes,
                     WriteQueue::Apply apply, bool needsTransaction)
{
    std::shared_ptr<WriteQueue::Entry> entry = writes->push(std::move(apply), needsTransaction);
    SqliteDatabase *raw = database.get();
    auto drain = [raw, writes, entry](sqlite3 *db) {
        writes->drain(*raw, db);
        if (entry->error)
            std::rethrow_exception(entry->error);
        if (!entry->applied)
            throw PlatformError(PlatformError::Kind::Internal, QStringLiteral("A write was left unapplied"));
    };
    QCoro::Task<> task = database->run(std::move(drain));
    co_await task;
}

} // namespace

const char *const SqliteDocumentStore::kSelectUserProjects = kUserProjects;

SqliteDocumentStore::SqliteDocumentStore(std::shared_ptr<SqliteDatabase> database)
    : m_database(std::move(database)), m_writes(std::make_shared<WriteQueue>())
{
    Q_ASSERT(m_database);
}

SqliteDocumentStore::~SqliteDocumentStore() = default;

QCoro::Task<Document> SqliteDocumentStore::read(DocumentPath path)
{
    const RowKey key = rowKey(path);
    std::shared_ptr<SqliteDatabase> database = m_database;
    SqliteDatabase *raw = database.get();
    auto work = [raw, key](sqlite3 *db) {
        Document doc;
        doc.id = QString::fromUtf8(key.id);
        SqliteStatement select(*raw, db, kSelectData);
        bindKey(select, key);
        if (select.step()) {
            doc.exists = true;
            doc.data = decodeData(select.blobView(0));
        }
        return doc;
    };
    auto task = database->run(std::move(work));
    co_return co_await task;
}

QCoro::Task<bool> SqliteDocumentStore::exists(DocumentPath path)
{
    const RowKey key = rowKey(path);
    std::shared_ptr<SqliteDatabase> database = m_database;
    SqliteDatabase *raw = database.get();
    auto work = [raw, key](sqlite3 *db) {
        SqliteStatement select(*raw, db, kSelectExists);
        bindKey(select, key);
        return select.step();
    };
    auto task = database->run(std::move(work));
    co_return co_await task;
}

QCoro::Task<> SqliteDocumentStore::replace(DocumentPath path, QVariantMap data)
{
    const RowKey key = rowKey(path);
    const QByteArray bytes = cbor::encode(data);
    auto apply = [key, bytes](SqliteDatabase &database, sqlite3 *db) { upsertRow(database, db, key, bytes); };
    QCoro::Task<> task = submit(m_database, m_writes, std::move(apply), false);
    co_await task;
}

QCoro::Task<> SqliteDocumentStore::update(DocumentPath path, QVariantMap data)
{
    const RowKey key = rowKey(path);
    cbor::check(data); // a value that cannot be stored fails here, before anything is queued
    auto apply = [key, data](SqliteDatabase &database, sqlite3 *db) {
        patchOnWorker(database, db, key, data, true);
    };
    QCoro::Task<> task = submit(m_database, m_writes, std::move(apply), true);
    co_await task;
}

QCoro::Task<> SqliteDocumentStore::merge(DocumentPath path, QVariantMap data)
{
    const RowKey key = rowKey(path);
    cbor::check(data);
    auto apply = [key, data](SqliteDatabase &database, sqlite3 *db) {
        patchOnWorker(database, db, key, data, false);
    };
    QCoro::Task<> task = submit(m_database, m_writes, std::move(apply), true);
    co_await task;
}

QCoro::Task<> SqliteDocumentStore::remove(DocumentPath path)
{
    const RowKey key = rowKey(path);
    auto apply = [key](SqliteDatabase &database, sqlite3 *db) {
        SqliteStatement remove(database, db, kDelete);
        bindKey(remove, key);
        remove.run();
    };
    QCoro::Task<> task = submit(m_database, m_writes, std::move(apply), false);
    co_await task;
}

QCoro::Task<QString> SqliteDocumentStore::add(CollectionPath collection, QVariantMap data)
{
    const QByteArray collectionText = collectionKey(collection);
    const QByteArray bytes = cbor::encode(data);
    // The id is settled on the worker: a taken id (never seen in practice) is
    // replaced by a fresh one, also when a group is applied again.
    auto id = std::make_shared<QString>();
    auto apply = [collectionText, bytes, id](SqliteDatabase &database, sqlite3 *db) {
        for (int attempt = 1;; ++attempt) {
            const QString candidate = generateId();
            const QByteArray candidateText = candidate.toUtf8();
            SqliteStatement insert(database, db, kInsert);
            insert.bindText(1, collectionText);
            insert.bindText(2, candidateText);
            insert.bindBlob(3, bytes);
            try {
                insert.run();
                *id = candidate;
                return;
            } catch (const PlatformError &) {
                if (insert.lastError() != SQLITE_CONSTRAINT_PRIMARYKEY || attempt == kAddAttempts)
                    throw;
            }
        }
    };
    QCoro::Task<> task = submit(m_database, m_writes, std::move(apply), false);
    co_await task;
    co_return *id;
}

QString SqliteDocumentStore::newId(const CollectionPath &collection)
{
    Q_UNUSED(collection);
    return generateId();
}

QCoro::Task<DocumentList> SqliteDocumentStore::list(CollectionPath collection)
{
    const QByteArray collectionText = collectionKey(collection);
    std::shared_ptr<SqliteDatabase> database = m_database;
    SqliteDatabase *raw = database.get();
    auto work = [raw, collectionText](sqlite3 *db) { return listOnWorker(*raw, db, collectionText); };
    auto task = database->run(std::move(work));
    co_return co_await task;
}

QCoro::Task<DocumentList> SqliteDocumentStore::query(CollectionPath collection, QString key, SortOrder order)
{
    const QByteArray collectionText = collectionKey(collection);
    std::shared_ptr<SqliteDatabase> database = m_database;
    SqliteDatabase *raw = database.get();
    auto work = [raw, collectionText, key, order](sqlite3 *db) {
        return sortByKey(listOnWorker(*raw, db, collectionText), key, order);
    };
    auto task = database->run(std::move(work));
    co_return co_await task;
}

QCoro::Task<LocatedDocumentList> SqliteDocumentStore::listUserProjects(QString uid)
{
    checkPathSegment(uid);
    // Every collection of the user's departments sorts between ".../departments/"
    // and ".../departments0" ('0' follows '/'); a uid holds no '/'.
    const QString prefix = paths::departments(uid).toString();
    const QByteArray from = (prefix + QLatin1Char('/')).toUtf8();
    const QByteArray to = (prefix + QLatin1Char('0')).toUtf8();
    std::shared_ptr<SqliteDatabase> database = m_database;
    SqliteDatabase *raw = database.get();
    auto work = [raw, from, to](sqlite3 *db) {
        SqliteStatement select(*raw, db, kUserProjects);
        select.bindText(1, from);
        select.bindText(2, to);
        cbor::TextCache texts;
        LocatedDocumentList out;
        while (select.step()) {
            // LIKE ignores case and '%' spans several segments: keep exactly
            // users/{uid}/departments/{department}/projects.
            const QStringList segments = select.text(0).split(QLatin1Char('/'));
            if (segments.size() != 5 || segments.at(2) != QLatin1String("departments")
                || segments.at(4) != QLatin1String("projects"))
                continue;
            LocatedDocument found;
            found.document.id = select.text(1);
            found.document.exists = true;
            found.document.data = decodeData(select.blobView(2), &texts);
            found.path = paths::project(segments.at(1), segments.at(3), found.document.id);
            out.append(std::move(found));
        }
        return out;
    };
    auto task = database->run(std::move(work));
    co_return co_await task;
}

QCoro::Task<> SqliteDocumentStore::listRows(CollectionPath collection, std::shared_ptr<RowSink> sink)
{
    const QByteArray collectionText = collectionKey(collection);
    std::shared_ptr<SqliteDatabase> database = m_database;
    SqliteDatabase *raw = database.get();
    RowSink *rows = sink.get(); // the sink outlives the task: this frame holds it
    auto work = [raw, collectionText, rows](sqlite3 *db) {
        readRowsOnWorker(*raw, db, collectionText,
                         [rows](QByteArrayView id, const QByteArray &data) { rows->row(id, data); });
    };
    auto task = database->run(std::move(work));
    co_await task;
}

QCoro::Task<> SqliteDocumentStore::queryRows(CollectionPath collection, QString key, SortOrder order,
                                             std::shared_ptr<RowSink> sink)
{
    const QByteArray collectionText = collectionKey(collection);
    const std::string keyText = key.toStdString();
    std::shared_ptr<SqliteDatabase> database = m_database;
    SqliteDatabase *raw = database.get();
    RowSink *rows = sink.get();
    auto work = [raw, collectionText, keyText, order, rows](sqlite3 *db) {
        std::vector<SortValue> values;
        if (rows->reorders()) {
            // Straight from SQLite's bytes; the sink puts its rows in order after.
            readRowsOnWorker(*raw, db, collectionText, [&](QByteArrayView id, const QByteArray &data) {
                values.push_back(sortValueAt(data, keyText));
                rows->row(id, data);
            });
            rows->reorder(orderByKey(values, order));
            return;
        }
        std::vector<std::pair<QByteArray, QByteArray>> read;
        readRowsOnWorker(*raw, db, collectionText, [&](QByteArrayView id, const QByteArray &data) {
            read.emplace_back(id.toByteArray(), QByteArray(data.constData(), data.size()));
            values.push_back(sortValueAt(read.back().second, keyText));
        });
        rows->expect(qsizetype(read.size()));
        for (qsizetype i : orderByKey(values, order))
            rows->row(read[std::size_t(i)].first, read[std::size_t(i)].second);
    };
    auto task = database->run(std::move(work));
    co_await task;
}

QCoro::Task<WriteOutcomes> SqliteDocumentStore::updateEach(QList<DocumentPath> paths, QVariantMap data)
{
    cbor::check(data);
    auto outcomes = std::make_shared<WriteOutcomes>(std::size_t(paths.size()));
    std::vector<std::pair<std::size_t, RowKey>> keys;
    keys.reserve(std::size_t(paths.size()));
    for (qsizetype i = 0; i < paths.size(); ++i) {
        try {
            keys.emplace_back(std::size_t(i), rowKey(paths.at(i)));
        } catch (...) {
            (*outcomes)[std::size_t(i)] = std::current_exception();
        }
    }
    if (keys.empty())
        co_return *outcomes;
    // One write for all of them: a missing document is that write's own outcome;
    // any other failure fails the batch (and is each write's outcome).
    auto apply = [keys, data, outcomes](SqliteDatabase &database, sqlite3 *db) {
        for (const auto &[at, key] : keys) {
            (*outcomes)[at] = nullptr;
            try {
                patchOnWorker(database, db, key, data, true);
            } catch (const PlatformError &e) {
                if (e.kind() != PlatformError::Kind::NotFound)
                    throw;
                (*outcomes)[at] = std::current_exception();
            }
        }
    };
    QCoro::Task<> task = submit(m_database, m_writes, std::move(apply), true);
    try {
        co_await task;
    } catch (...) {
        for (const auto &entry : keys)
            (*outcomes)[entry.first] = std::current_exception();
    }
    co_return *outcomes;
}

QCoro::Task<> SqliteDocumentStore::replaceAll(QList<std::pair<DocumentPath, QVariantMap>> documents)
{
    // Encoded here, as replace() does: a value that cannot be stored fails the call
    // before anything is queued, and the documents are let go of one by one rather
    // than all at once when the write completes.
    auto rows = std::make_shared<std::vector<std::pair<RowKey, QByteArray>>>();
    rows->reserve(std::size_t(documents.size()));
    for (auto &[path, data] : documents) {
        rows->emplace_back(rowKey(path), cbor::encode(data));
        data = QVariantMap();
    }
    if (rows->empty())
        co_return;
    auto apply = [rows](SqliteDatabase &database, sqlite3 *db) {
        for (const auto &[key, bytes] : *rows)
            upsertRow(database, db, key, bytes);
    };
    QCoro::Task<> task = submit(m_database, m_writes, std::move(apply), true);
    co_await task;
}

} // namespace velmo

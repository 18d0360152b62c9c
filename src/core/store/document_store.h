#pragma once

#include "values/document.h"
#include "values/paths.h"

#include <QByteArrayView>
#include <QCoroTask>

#include <exception>
#include <memory>
#include <utility>
#include <vector>

namespace velmo {

class ChangeFeed;

// A document found by a listing that spans several collections, with the path
// that says where it lives (for a project: the department id is
// path.segments()[3]).
struct LocatedDocument {
    DocumentPath path;
    Document document;
};

using LocatedDocumentList = QList<LocatedDocument>;

// Takes the rows of a listing as they are read, each as its id and its stored
// bytes (CBOR, see cbor_codec.h), so that a typed reader can decode them straight
// into its records (see typed_listing.h). The embedded store calls it on its
// worker thread, one row after another; the bytes are valid only during the call.
class RowSink {
public:
    virtual ~RowSink() = default;
    // The listing holds about this many rows (a hint, given before the first row).
    virtual void expect(qsizetype rows) { Q_UNUSED(rows); }
    virtual void row(QByteArrayView id, QByteArrayView data) = 0;
    // A sink that can put its rows in order afterwards lets an ordered listing hand
    // them over as they are read, followed by reorder(): the rows it holds, by
    // position, in the listing's order. Others get the rows in order.
    virtual bool reorders() const { return false; }
    virtual void reorder(const std::vector<qsizetype> &order) { Q_UNUSED(order); }
};

// What became of each write of a batch, in the order given: null for a write that
// was stored, else what it threw.
using WriteOutcomes = std::vector<std::exception_ptr>;

// The document database every controller reads and writes through. All calls
// are asynchronous and throw PlatformError on failure.
class DocumentStore {
public:
    virtual ~DocumentStore() = default;

    // The document's keys and id; a missing document gives exists == false and no keys.
    virtual QCoro::Task<Document> read(DocumentPath path) = 0;
    virtual QCoro::Task<bool> exists(DocumentPath path) = 0;
    // Afterwards the document holds exactly these keys (created if absent).
    virtual QCoro::Task<> replace(DocumentPath path, QVariantMap data) = 0;
    // Sets the given keys and keeps the others; throws NotFound when the document is missing.
    virtual QCoro::Task<> update(DocumentPath path, QVariantMap data) = 0;
    // Sets the given keys and keeps the others, creating the document when it is missing.
    virtual QCoro::Task<> merge(DocumentPath path, QVariantMap data) = 0;
    // No error when the document is absent. Sub-collections are left alone.
    virtual QCoro::Task<> remove(DocumentPath path) = 0;
    // A new document under a store-made id; returns the id.
    virtual QCoro::Task<QString> add(CollectionPath collection, QVariantMap data) = 0;
    // A store-made id for a document of this collection, nothing written.
    virtual QString newId(const CollectionPath &collection) = 0;
    // Every document of the collection, ordered by id.
    virtual QCoro::Task<DocumentList> list(CollectionPath collection) = 0;
    // Every document of the collection ordered by one key (total order over
    // types: null < bool < numbers < timestamps < text < lists < maps; ties by id).
    virtual QCoro::Task<DocumentList> query(CollectionPath collection, QString key, SortOrder order) = 0;
    // Every project document of one user's tree whatever its department
    // (users/{uid}/departments/*/projects/*), ordered by department id, then by
    // project id. A department document need not exist for its projects to be
    // listed (a member's copy lies under the creator's department id). Answered
    // from an index: the cost follows the user's projects, not the store's size.
    virtual QCoro::Task<LocatedDocumentList> listUserProjects(QString uid) = 0;

    // The rows list() would return, in the same order, handed to the sink instead
    // of decoded into documents. The sink is done with once the task completes.
    // By default list() is read and each document encoded again.
    virtual QCoro::Task<> listRows(CollectionPath collection, std::shared_ptr<RowSink> sink);
    // The rows query() would return, in the same order, handed to the sink.
    virtual QCoro::Task<> queryRows(CollectionPath collection, QString key, SortOrder order,
                                    std::shared_ptr<RowSink> sink);
    // update(path, data) for every path, in order, as one call: each write keeps
    // its own outcome (NotFound for a missing document), and the task itself
    // throws only when the data cannot be stored at all. By default update() is
    // started for every path and each is awaited.
    virtual QCoro::Task<WriteOutcomes> updateEach(QList<DocumentPath> paths, QVariantMap data);
    // replace() of every document given, as one call. The embedded store writes them
    // in one transaction (all of them or none); by default replace() is started for
    // each in one turn, and the first failure is thrown once all have ended.
    virtual QCoro::Task<> replaceAll(QList<std::pair<DocumentPath, QVariantMap>> documents);
    // The changes other desktops make to the signed-in user's tree, or null when
    // this store is the only writer (the embedded store).
    virtual ChangeFeed *changeFeed() { return nullptr; }
};

} // namespace velmo

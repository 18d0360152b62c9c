#pragma once

#include "store/document_store.h"
#include "values/cbor_codec.h"

#include <QList>

#include <memory>
#include <utility>
#include <vector>

namespace velmo {

// Reads one record from a document's stored bytes; the texts of one listing are
// shared through the cache.
template<typename Record>
using RecordDecoder = Record (*)(QByteArrayView data, cbor::TextCache &texts);

// Gathers the records of a listing where the rows are read (the embedded store's
// worker thread): no document map is built on the way.
template<typename Record>
class RecordCollector : public RowSink {
public:
    explicit RecordCollector(RecordDecoder<Record> decode, bool keepIds = false)
        : m_decode(decode), m_keepIds(keepIds)
    {
    }

    void expect(qsizetype rows) override
    {
        m_records.reserve(rows);
        if (m_keepIds)
            m_ids.reserve(rows);
    }
    void row(QByteArrayView id, QByteArrayView data) override
    {
        if (m_keepIds)
            m_ids.append(QString::fromUtf8(id));
        m_records.append(m_decode(data, m_texts));
    }
    bool reorders() const override { return true; }
    void reorder(const std::vector<qsizetype> &order) override
    {
        m_records = reordered(std::move(m_records), order);
        if (m_keepIds)
            m_ids = reordered(std::move(m_ids), order);
    }
    QList<Record> take() { return std::move(m_records); }
    // The documents' ids, in the records' order (kept only when asked for).
    QList<QString> takeIds() { return std::move(m_ids); }

private:
    template<typename T>
    static QList<T> reordered(QList<T> items, const std::vector<qsizetype> &order)
    {
        QList<T> out;
        out.reserve(qsizetype(order.size()));
        for (qsizetype at : order)
            out.append(std::move(items[at]));
        return out;
    }

    const RecordDecoder<Record> m_decode;
    const bool m_keepIds;
    cbor::TextCache m_texts;
    QList<Record> m_records;
    QList<QString> m_ids;
};

// Records with the ids of the documents they were read from, in the same order.
template<typename Record>
struct IdentifiedRecords {
    QList<QString> ids;
    QList<Record> records;
};

// Every document of the collection as a record, ordered by id (as list()).
template<typename Record>
QCoro::Task<QList<Record>> listRecords(std::shared_ptr<DocumentStore> store, CollectionPath collection,
                                       RecordDecoder<Record> decode)
{
    auto sink = std::make_shared<RecordCollector<Record>>(decode);
    QCoro::Task<> listing = store->listRows(std::move(collection), sink);
    co_await listing;
    co_return sink->take();
}

// Every document of the collection as a record, ordered by one key (as query()).
template<typename Record>
QCoro::Task<QList<Record>> queryRecords(std::shared_ptr<DocumentStore> store, CollectionPath collection,
                                        QString key, SortOrder order, RecordDecoder<Record> decode)
{
    auto sink = std::make_shared<RecordCollector<Record>>(decode);
    QCoro::Task<> listing = store->queryRows(std::move(collection), std::move(key), order, sink);
    co_await listing;
    co_return sink->take();
}

// As queryRecords(), with each record's document id.
template<typename Record>
QCoro::Task<IdentifiedRecords<Record>> queryIdentifiedRecords(std::shared_ptr<DocumentStore> store,
                                                              CollectionPath collection, QString key,
                                                              SortOrder order, RecordDecoder<Record> decode)
{
    auto sink = std::make_shared<RecordCollector<Record>>(decode, true);
    QCoro::Task<> listing = store->queryRows(std::move(collection), std::move(key), order, sink);
    co_await listing;
    co_return IdentifiedRecords<Record>{sink->takeIds(), sink->take()};
}

} // namespace velmo

/*
 * Fills one collection with counts of documents around multiples of the store's page size and
 * checks that reading it back loses, repeats and reorders nothing. The adds run side by side, and
 * the ids they return become the expected listing once sorted. The same collection is then read
 * four ways: as documents and as raw rows, each ordered by id and by descending "n".
 */
#include "store_test_fixture.h"

#include "values/cbor_codec.h"
#include "values/paths.h"

#include <QSet>

#include <vector>

using namespace velmo;

namespace {

CollectionPath comments() { return paths::comments(QStringLiteral("u1"), QStringLiteral("d1"), QStringLiteral("p1")); }

// Starts every add at once, then waits for all of them; returns the ids.
QCoro::Task<QStringList> addMany(std::shared_ptr<DocumentStore> store, int count)
{
    // The tasks are kept in a vector so that all of them exist before the first one is awaited
    // below.
    std::vector<QCoro::Task<QString>> running;
    running.reserve(count);
    for (int i = 0; i < count; ++i)
        running.push_back(store->add(comments(), {{QStringLiteral("n"), qint64(i)}}));
    QStringList ids;
    // Awaiting in start order makes ids[i] the id of the document with n == i, whichever add
    // finishes first.
    for (auto &task : running) {
        const QString id = co_await task;
        ids.append(id);
    }
    co_return ids;
}

// The rows handed to a sink, as (id, decoded data).
class GatheredRows : public RowSink {
public:
    void row(QByteArrayView id, QByteArrayView data) override
    {
        ids.append(QString::fromUtf8(id));
        // Data that does not decode becomes an empty map and so an invalid value, which keeps ids
        // and values the same length.
        values.append(cbor::decode(data.toByteArray()).value_or(QVariantMap()).value(QStringLiteral("n")));
    }
    QStringList ids;
    QVariantList values;
};

} // namespace

class StoreLargeListing : public test::StoreTest, public ::testing::WithParamInterface<int> {};

TEST_P(StoreLargeListing, ReturnsEveryDocumentAcrossPages)
{
    const int count = GetParam();
    QStringList added = test::runTask(addMany(store, count), 60000);
    // A set drops duplicates, so a smaller size means two concurrent adds were given the same id.
    ASSERT_EQ(QSet<QString>(added.begin(), added.end()).size(), count);
    // The ids came back in start order, while the listing is expected in id order.
    std::sort(added.begin(), added.end());

    const DocumentList listed = test::runTask(store->list(comments()), 60000);
    QStringList listedIds;
    for (const Document &doc : listed)
        listedIds.append(doc.id);
    EXPECT_EQ(listedIds, added); // all of them, ordered by id, none twice

    const DocumentList queried =
        test::runTask(store->query(comments(), QStringLiteral("n"), SortOrder::Descending), 60000);
    ASSERT_EQ(queried.size(), count);
    // The values run from 0 to count - 1, so with 2500 documents row 0 holds 2499 and row 2499
    // holds 0.
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(queried.at(i).value(QStringLiteral("n")).toLongLong(), count - 1 - i);

    // The rows for typed readers: the same documents in the same orders.
    auto listedRows = std::make_shared<GatheredRows>();
    test::runTask(store->listRows(comments(), listedRows), 60000);
    EXPECT_EQ(listedRows->ids, added);
    auto queriedRows = std::make_shared<GatheredRows>();
    test::runTask(store->queryRows(comments(), QStringLiteral("n"), SortOrder::Descending, queriedRows), 60000);
    ASSERT_EQ(queriedRows->values.size(), count);
    for (int i = 0; i < count; ++i) {
        // Each "n" occurs once, so there are no ties and both query forms must agree on the id at
        // every position.
        ASSERT_EQ(queriedRows->ids.at(i), queried.at(i).id);
        ASSERT_EQ(queriedRows->values.at(i).toLongLong(), count - 1 - i);
    }
}

// One below, exactly at and one above a page size catch off-by-one errors at the page boundary;
// two full pages end exactly on a second boundary.
INSTANTIATE_TEST_SUITE_P(Store, StoreLargeListing,
                         ::testing::Values(SqliteDocumentStore::kPageSize - 1, SqliteDocumentStore::kPageSize,
                                           SqliteDocumentStore::kPageSize + 1, 2 * SqliteDocumentStore::kPageSize,
                                           2500));
INSTANTIATE_TEST_SUITE_P(Server, StoreLargeListing,
                         ::testing::Values(SqliteDocumentStore::kPageSize - 1, SqliteDocumentStore::kPageSize,
                                           SqliteDocumentStore::kPageSize + 1, 2 * SqliteDocumentStore::kPageSize,
                                           2500));

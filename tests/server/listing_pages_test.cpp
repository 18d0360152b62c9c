// Listings answer in pages bounded by bytes when asked to, with a cursor to
// continue; the desktop follows the pages. A request that asks for no pages (an
// older desktop) gets everything, up to a bound.

#include "team_fixture.h"

#include "net/api_client.h"
#include "pg_connection.h"
#include "store/sqlite_database.h"
#include "store/sqlite_document_store.h"
#include "values/cbor_codec.h"
#include "values/platform_error.h"

#include <QCborArray>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

using namespace velmo;

namespace {

class ListingPages : public test::TeamFixture {
protected:
    static CollectionPath assets() { return projectOf("alice").collection(QStringLiteral("assets")); }

    // count documents of about 900 KiB each, written as one turn's batch of the
    // desktop (which splits it into requests the server takes).
    static void writeLarge(int count)
    {
        std::vector<QCoro::Task<>> writes;
        for (int i = 0; i < count; ++i) {
            const QString id = QStringLiteral("a%1").arg(i, 2, 10, QLatin1Char('0'));
            writes.push_back(desktop("alice").store->replace(
                assets().document(id), {{QStringLiteral("fill"), QString(900 * 1024, QLatin1Char('a' + i % 26))}}));
        }
        for (QCoro::Task<> &write : writes)
            test::runTask(std::move(write));
    }

    static QCborMap post(const QString &route, const QCborMap &body)
    {
        return test::runTask(desktop("alice").api->post(route, body));
    }
};

const QString kList = QStringLiteral("/v1/documents/list");
const QString kQuery = QStringLiteral("/v1/documents/query");

TEST_F(ListingPages, ALargeListingComesInPagesTheDesktopFollows)
{
    writeLarge(20); // 18 MiB: more than the server takes in one request, or answers at once
    const DocumentList all = test::runTask(desktop("alice").store->list(assets()));
    ASSERT_EQ(all.size(), 20);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(all.at(i).id, QStringLiteral("a%1").arg(i, 2, 10, QLatin1Char('0')));
        EXPECT_EQ(all.at(i).value(QStringLiteral("fill")).toString(), QString(900 * 1024, QLatin1Char('a' + i % 26)));
    }
    // One page holds about what was asked for, and says where to go on.
    const QCborMap body{{QStringLiteral("collection"), assets().toString()}, {QStringLiteral("pageBytes"), 4 * 1024 * 1024}};
    const QCborMap page = post(kList, body);
    EXPECT_EQ(page.value(QStringLiteral("documents")).toArray().size(), 5);
    EXPECT_TRUE(page.value(QStringLiteral("next")).isByteArray());
    // An older desktop's request without pages is refused rather than built in memory.
    try {
        post(kList, {{QStringLiteral("collection"), assets().toString()}});
        ADD_FAILURE() << "an 18 MiB listing was answered at once";
    } catch (const PlatformError &e) {
        EXPECT_EQ(e.kind(), PlatformError::Kind::Invalid) << e.what(); // 413
    }
    // A small one still comes whole.
    const QCborMap small = post(kList, {{QStringLiteral("collection"), projectOf("alice").collection(QStringLiteral("tasks")).toString()}});
    EXPECT_EQ(small.value(QStringLiteral("documents")).toArray().size(), 1);
    EXPECT_FALSE(small.contains(QStringLiteral("next")));
}

// A listing answered whole must not be refused because another request added a
// document after it while it was being read: whether more follows is judged from
// the same snapshot as the documents answered.
TEST_F(ListingPages, AWholeListingIsNotRefusedWhileDocumentsAreAdded)
{
    const QString comments = projectOf("alice").collection(QStringLiteral("comments")).toString();
    std::atomic<bool> writing{true};
    std::string writerFailure;
    std::thread writer([&] {
        try {
            server::PgConnection db(database().connectionString().toStdString());
            const QByteArray empty = cbor::encode(QVariantMap());
            // Each id sorts after every id before it: it lands after the last document listed.
            for (int i = 0; i < 3000; ++i)
                db.exec("INSERT INTO documents (collection, id, owner, data) VALUES ($1, $2, 'alice', $3)",
                        server::PgParams().text(comments).text(QStringLiteral("z%1").arg(i, 5, 10, QLatin1Char('0'))).bytes(empty));
        } catch (const std::exception &e) {
            writerFailure = e.what();
        }
        writing = false;
    });
    int refused = 0;
    int listed = 0;
    for (; writing.load(); ++listed) {
        try {
            post(kList, {{QStringLiteral("collection"), comments}});
        } catch (const std::exception &e) {
            if (refused++ == 0)
                ADD_FAILURE() << "refused: " << e.what();
        }
    }
    writer.join();
    ASSERT_EQ(writerFailure, "");
    EXPECT_EQ(refused, 0) << "of " << listed << " listings while 3,000 documents were added";
}

// Values of every type, ties, and a missing key, as the embedded store orders them.
const QList<std::pair<const char *, QVariant>> kKeyed = {
    {"k01", qint64(3)}, {"k02", qint64(1)},  {"k03", QStringLiteral("b")}, {"k04", 2.5},
    {"k05", true},      {"k06", QVariant()}, {"k07", qint64(1)},           {"k08", QStringLiteral("a")},
    {"k09", false},     {"k10", qint64(2)},  {"k11", QStringLiteral("b")}, {"k12", qint64(1)},
};

QVariantMap keyed(const QVariant &value)
{
    QVariantMap data{{QStringLiteral("other"), 0}};
    if (value.isValid())
        data.insert(QStringLiteral("rank"), value);
    return data;
}

QStringList idsOf(const DocumentList &docs)
{
    QStringList out;
    for (const Document &doc : docs)
        out.append(doc.id);
    return out;
}

struct OrderCase {
    const char *name;
    SortOrder order;
};

class QueryPages : public ListingPages, public ::testing::WithParamInterface<OrderCase> {
protected:
    // An id that puts a document of equal value before the others in the order.
    static QString earlierTie()
    {
        return GetParam().order == SortOrder::Ascending ? QStringLiteral("k00") : QStringLiteral("k99");
    }
};

// One document a page; between pages a document already answered is removed
// and one is added before the cursor: neither shifts what comes next.
TEST_P(QueryPages, FollowTheEmbeddedStoresOrderWhateverIsWrittenMeanwhile)
{
    QTemporaryDir dir;
    auto embedded = std::make_shared<SqliteDocumentStore>(
        test::runTask(SqliteDatabase::open(dir.filePath(QStringLiteral("velmo.db")))));
    const CollectionPath tasks = projectOf("alice").collection(QStringLiteral("ranked"));
    for (const auto &[id, value] : kKeyed) {
        test::runTask(embedded->replace(tasks.document(QString::fromUtf8(id)), keyed(value)));
        test::runTask(desktop("alice").store->replace(tasks.document(QString::fromUtf8(id)), keyed(value)));
    }
    const QStringList expected = idsOf(test::runTask(embedded->query(tasks, QStringLiteral("rank"), GetParam().order)));

    QCborMap request{{QStringLiteral("collection"), tasks.toString()},
                     {QStringLiteral("key"), QStringLiteral("rank")},
                     {QStringLiteral("order"), GetParam().order == SortOrder::Descending ? QStringLiteral("desc") : QStringLiteral("asc")},
                     {QStringLiteral("pageBytes"), 1}};
    QStringList seen;
    for (int page = 0; page < 100; ++page) {
        const QCborMap answer = post(kQuery, request);
        const QCborArray rows = answer.value(QStringLiteral("documents")).toArray();
        ASSERT_LE(rows.size(), 1);
        for (const QCborValue &row : rows)
            seen.append(row.toArray().at(0).toString());
        if (!answer.value(QStringLiteral("next")).isByteArray())
            break;
        request.insert(QStringLiteral("after"), answer.value(QStringLiteral("next")));
        if (seen.size() == 4) {
            // The first answered goes; one with the last answered value and a lower id comes.
            test::runTask(desktop("alice").store->remove(tasks.document(seen.first())));
            for (const auto &[id, value] : kKeyed) {
                if (QString::fromUtf8(id) == seen.last())
                    test::runTask(desktop("alice").store->replace(tasks.document(earlierTie()), keyed(value)));
            }
        }
    }
    EXPECT_EQ(seen, expected);
    // The desktop's own query follows the pages to the same order.
    test::runTask(embedded->remove(tasks.document(seen.first())));
    QStringList now = idsOf(test::runTask(desktop("alice").store->query(tasks, QStringLiteral("rank"), GetParam().order)));
    now.removeAll(earlierTie());
    QStringList withoutFirst = expected;
    withoutFirst.removeFirst();
    EXPECT_EQ(now, withoutFirst);
}

INSTANTIATE_TEST_SUITE_P(Server, QueryPages,
                         ::testing::Values(OrderCase{"Ascending", SortOrder::Ascending},
                                           OrderCase{"Descending", SortOrder::Descending}),
                         [](const ::testing::TestParamInfo<OrderCase> &info) { return std::string(info.param.name); });

} // namespace

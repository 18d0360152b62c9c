/*
 * Starts many writes without waiting between them and checks that they apply in call order, that a
 * failure stays with its own call, and that a batch is stored whole or not at all; it also checks
 * generated ids. QCoro tasks begin to run when they are created, so filling a vector launches the
 * burst. outcomes then awaits the tasks, and its results line up by index with the calls.
 */
#include "store_test_fixture.h"

#include "values/paths.h"
#include "values/platform_error.h"

#include <QRegularExpression>
#include <QSet>

#include <optional>
#include <vector>

using namespace velmo;

namespace {

CollectionPath assets() { return paths::assets(QStringLiteral("u1"), QStringLiteral("d1"), QStringLiteral("p1")); }
DocumentPath asset(const QString &id) { return assets().document(id); }

// Waits for every task in start order; keeps each one's error kind (or none).
QCoro::Task<std::vector<std::optional<PlatformError::Kind>>> outcomes(std::vector<QCoro::Task<>> running)
{
    std::vector<std::optional<PlatformError::Kind>> out;
    for (auto &task : running) {
        try {
            co_await task;
            // An empty optional stands for success. Exceptions other than PlatformError are not
            // caught here and pass on to the awaiting caller.
            out.emplace_back();
        } catch (const PlatformError &e) {
            out.emplace_back(e.kind());
        }
    }
    co_return out;
}

QCoro::Task<QStringList> addAll(std::shared_ptr<DocumentStore> store, int count)
{
    // All adds are started before the first is awaited, so ids are handed out while other adds may
    // still be pending.
    std::vector<QCoro::Task<QString>> running;
    for (int i = 0; i < count; ++i)
        running.push_back(store->add(assets(), {{QStringLiteral("i"), i}}));
    QStringList ids;
    for (auto &task : running) {
        const QString id = co_await task;
        ids.append(id);
    }
    co_return ids;
}

} // namespace

class StoreWriteBurst : public test::StoreTest {};

TEST_F(StoreWriteBurst, WritesStartedTogetherApplyInCallOrder)
{
    std::vector<QCoro::Task<>> running;
    for (int i = 0; i < 300; ++i)
        running.push_back(store->replace(asset(QStringLiteral("same")), {{QStringLiteral("i"), i}}));
    // An update and a merge queued behind them see the last replace.
    running.push_back(store->update(asset(QStringLiteral("same")), {{QStringLiteral("u"), true}}));
    running.push_back(store->merge(asset(QStringLiteral("same")), {{QStringLiteral("m"), true}}));

    const auto results = test::runTask(outcomes(std::move(running)));
    for (const auto &r : results)
        EXPECT_FALSE(r.has_value());
    // 299 is the last i written. A replace drops the other keys, so one that landed after the
    // update or the merge would have removed u or m.
    EXPECT_EQ(test::runTask(store->read(asset(QStringLiteral("same")))).data,
              (QVariantMap{{QStringLiteral("i"), qint64(299)}, {QStringLiteral("u"), true}, {QStringLiteral("m"), true}}));
}

TEST_F(StoreWriteBurst, AFailingWriteFailsAloneAndTheOthersLand)
{
    std::vector<QCoro::Task<>> running;
    for (int i = 0; i < 40; ++i)
        running.push_back(store->replace(asset(QStringLiteral("a%1").arg(i)), {{QStringLiteral("i"), i}}));
    running.push_back(store->update(asset(QStringLiteral("missing")), {{QStringLiteral("x"), 1}}));
    // Created earlier in the same burst, so this update must succeed.
    running.push_back(store->update(asset(QStringLiteral("a3")), {{QStringLiteral("x"), 1}}));
    for (int i = 40; i < 80; ++i)
        running.push_back(store->replace(asset(QStringLiteral("a%1").arg(i)), {{QStringLiteral("i"), i}}));

    const auto results = test::runTask(outcomes(std::move(running)));
    // 40 replaces, the update of "missing" at index 40, the update of a3 at 41, then 40 more
    // replaces make 82.
    ASSERT_EQ(results.size(), 82u);
    for (size_t k = 0; k < results.size(); ++k) {
        if (k == 40)
            EXPECT_EQ(results[k], PlatformError::Kind::NotFound);
        else
            EXPECT_FALSE(results[k].has_value()) << "write " << k;
    }
    const DocumentList all = test::runTask(store->list(assets()));
    EXPECT_EQ(all.size(), 80);
    // The failed update must not have created the document.
    EXPECT_FALSE(test::runTask(store->exists(asset(QStringLiteral("missing")))));
    EXPECT_EQ(test::runTask(store->read(asset(QStringLiteral("a3")))).data,
              (QVariantMap{{QStringLiteral("i"), qint64(3)}, {QStringLiteral("x"), qint64(1)}}));
}

// A whole batch in one call, started among single writes: the batch is all or
// nothing, and a failing neighbour in the same burst fails alone.
TEST_F(StoreWriteBurst, ReplaceAllStoresTheWholeBatchOrNothing)
{
    // Gives b3 earlier contents, so the good batch has to overwrite an existing document as well
    // as create new ones.
    test::runTask(store->replace(asset(QStringLiteral("b3")), {{QStringLiteral("old"), true}}));
    QList<std::pair<DocumentPath, QVariantMap>> good;
    for (int i = 0; i < 300; ++i)
        good.append({asset(QStringLiteral("b%1").arg(i)), {{QStringLiteral("i"), i}}});
    QList<std::pair<DocumentPath, QVariantMap>> bad;
    for (int i = 0; i < 10; ++i)
        bad.append({asset(QStringLiteral("c%1").arg(i)), {{QStringLiteral("i"), i}}});
    // The bad entry sits mid-batch: c0 to c6 before it are valid and must not be stored either,
    // nor may the b3 entry after it overwrite anything.
    bad[7].second.insert(QStringLiteral("raw"), QByteArray("no byte strings"));
    bad.append({asset(QStringLiteral("b3")), {{QStringLiteral("overwritten"), true}}});

    std::vector<QCoro::Task<>> running;
    running.push_back(store->update(asset(QStringLiteral("missing")), {{QStringLiteral("x"), 1}}));
    running.push_back(store->replaceAll(good));
    running.push_back(store->replaceAll(bad));
    // Queued behind the refused batch, this write must still land.
    running.push_back(store->replace(asset(QStringLiteral("after")), {{QStringLiteral("i"), -1}}));
    const auto results = test::runTask(outcomes(std::move(running)));
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[0], PlatformError::Kind::NotFound);
    EXPECT_FALSE(results[1].has_value());
    EXPECT_EQ(results[2], PlatformError::Kind::Invalid);
    EXPECT_FALSE(results[3].has_value());

    const DocumentList all = test::runTask(store->list(assets()));
    EXPECT_EQ(all.size(), 301); // the 300, and "after"; nothing of the refused batch
    EXPECT_FALSE(test::runTask(store->exists(asset(QStringLiteral("c0")))));
    // Only i is left: the good batch dropped "old", and the refused one never added "overwritten".
    EXPECT_EQ(test::runTask(store->read(asset(QStringLiteral("b3")))).data, (QVariantMap{{QStringLiteral("i"), qint64(3)}}));
    EXPECT_EQ(test::runTask(store->read(asset(QStringLiteral("b299")))).data,
              (QVariantMap{{QStringLiteral("i"), qint64(299)}}));
}

class StoreIds : public test::StoreTest {};

TEST_F(StoreIds, AreTwentyAlphanumericsAndNeverRepeat)
{
    const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9]{20}$"));
    // 1000 ids from add and 1000 from newId go into one set, where a repeat would collapse and
    // leave fewer than 2000.
    const QStringList added = test::runTask(addAll(store, 1000));
    QSet<QString> seen(added.begin(), added.end());
    for (int i = 0; i < 1000; ++i)
        seen.insert(store->newId(assets()));
    EXPECT_EQ(seen.size(), 2000);
    // as_const keeps the range loop from detaching, and so copying, the shared set.
    for (const QString &id : std::as_const(seen))
        ASSERT_TRUE(shape.match(id).hasMatch()) << id.toStdString();
    // newId wrote nothing: only the added documents are there.
    EXPECT_EQ(test::runTask(store->list(assets())).size(), 1000);
}

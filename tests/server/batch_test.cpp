#include "team_fixture.h"

#include "values/platform_error.h"

#include <vector>

using namespace velmo;

namespace {

class Batches : public test::TeamFixture {
protected:
    static DocumentPath task(const char *owner, const char *id)
    {
        return projectOf(owner).collection(QStringLiteral("tasks")).document(QString::fromUtf8(id));
    }
    static QVariantMap v(const char *key, qint64 value) { return {{QString::fromUtf8(key), value}}; }
};

// Operations started together travel as one batch and apply in call order:
// each sees the ones before it and keeps its own result.
TEST_F(Batches, OperationsStartedTogetherApplyInOrderEachWithItsResult)
{
    auto store = desktop("alice").store;
    auto replaced = store->replace(task("alice", "x"), v("a", 1));
    auto updated = store->update(task("alice", "x"), v("b", 2));
    auto missing = store->update(task("alice", "nothing"), v("c", 3));
    auto read = store->read(task("alice", "x"));
    auto removed = store->remove(task("alice", "x"));
    auto gone = store->exists(task("alice", "x"));
    auto merged = store->merge(task("alice", "y"), v("d", 4));
    auto added = store->add(projectOf("alice").collection(QStringLiteral("comments")), v("e", 5));

    test::runTask(std::move(replaced));
    test::runTask(std::move(updated));
    try {
        test::runTask(std::move(missing));
        ADD_FAILURE() << "an update of a missing document succeeded";
    } catch (const PlatformError &e) {
        EXPECT_EQ(e.kind(), PlatformError::Kind::NotFound);
    }
    const Document seen = test::runTask(std::move(read));
    EXPECT_EQ(seen.data, (QVariantMap{{QStringLiteral("a"), qint64(1)}, {QStringLiteral("b"), qint64(2)}}));
    test::runTask(std::move(removed));
    EXPECT_FALSE(test::runTask(std::move(gone)));
    test::runTask(std::move(merged));
    const QString id = test::runTask(std::move(added));
    EXPECT_EQ(id.size(), 20);

    EXPECT_FALSE(test::runTask(store->exists(task("alice", "x"))));
    EXPECT_FALSE(test::runTask(store->exists(task("alice", "nothing"))));
    EXPECT_EQ(test::runTask(store->read(task("alice", "y"))).data, v("d", 4));
    EXPECT_TRUE(test::runTask(store->exists(projectOf("alice").collection(QStringLiteral("comments")).document(id))));
}

// Two members merging into one document that does not exist yet, at the same
// time: both sets of keys survive (the second waits for the first).
TEST_F(Batches, ConcurrentMergesCreatingOneDocumentKeepEveryKey)
{
    for (int round = 0; round < 20; ++round) {
        const QByteArray id = "m" + QByteArray::number(round);
        auto fromAlice = desktop("alice").store->merge(task("alice", id.constData()), v("alice", round));
        auto fromBob = desktop("bob").store->merge(task("alice", id.constData()), v("bob", round));
        test::runTask(std::move(fromAlice));
        test::runTask(std::move(fromBob));
        const Document doc = test::runTask(desktop("alice").store->read(task("alice", id.constData())));
        EXPECT_EQ(doc.data, (QVariantMap{{QStringLiteral("alice"), qint64(round)}, {QStringLiteral("bob"), qint64(round)}}))
            << "round " << round;
    }
}

// A path the parser takes (in characters) but the database cannot key (in
// bytes) fails alone, with 400, and the rest of its batch commits.
struct LongPath {
    const char *name;
    QString collectionSegment; // under alice's project copy
    QString id;
};

class LongPaths : public Batches, public ::testing::WithParamInterface<LongPath> {};

TEST_P(LongPaths, FailAloneAndTheRestCommits)
{
    auto store = desktop("alice").store;
    const CollectionPath collection = projectOf("alice").collection(GetParam().collectionSegment);
    auto harmless = store->merge(task("alice", "t1"), v("kept", 1));
    // Started after the harmless write, so that both travel in one batch.
    std::optional<QCoro::Task<QString>> added;
    std::optional<QCoro::Task<>> replaced;
    if (GetParam().id.isEmpty())
        added.emplace(store->add(collection, v("x", 1)));
    else
        replaced.emplace(store->replace(collection.document(GetParam().id), v("x", 1)));
    try {
        if (added)
            test::runTask(std::move(*added));
        else
            test::runTask(std::move(*replaced));
        ADD_FAILURE() << "a path too long to store was stored";
    } catch (const PlatformError &e) {
        EXPECT_EQ(e.kind(), PlatformError::Kind::Invalid) << e.what();
    }
    test::runTask(std::move(harmless));
    EXPECT_EQ(test::runTask(store->read(task("alice", "t1"))).value(QStringLiteral("kept")).toLongLong(), 1);
}

const QString kCjk1400 = QString(1400, QChar(0x5B57)); // 4,200 bytes of UTF-8
const QString kCjk170 = QString(170, QChar(0x5B57));   // 510 bytes: a segment short enough

INSTANTIATE_TEST_SUITE_P(
    Server, LongPaths,
    ::testing::Values(LongPath{"IdOf1400CjkCharacters", QStringLiteral("tasks"), kCjk1400},
                      LongPath{"SegmentsEachShortEnoughButTogetherTooLong", kCjk170, kCjk170},
                      LongPath{"AddIntoACollectionTooLongToKey", kCjk1400.left(400), QString()}),
    [](const ::testing::TestParamInfo<LongPath> &info) { return std::string(info.param.name); });

} // namespace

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

// A fan-out that removes the caller's own copy first loses the right to write
// the others' copies within the same batch.
TEST_F(Batches, RightsFollowTheBatchsOwnChanges)
{
    auto store = desktop("bob").store;
    auto leave = store->remove(projectOf("bob"));
    auto write = store->update(task("alice", "t1"), v("late", 1));
    test::runTask(std::move(leave));
    EXPECT_THROW(test::runTask(std::move(write)), PlatformError);
    EXPECT_FALSE(test::runTask(desktop("alice").store->read(task("alice", "t1"))).data.contains(QStringLiteral("late")));
}

} // namespace

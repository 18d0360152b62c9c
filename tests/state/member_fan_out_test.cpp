// The fan-out of writes to the members' copies: start order, checks, what stops
// it, and the combined outcome of waiting.

#include "controllers/member_fan_out.h"
#include "core/store_test_fixture.h"
#include "support/test_support.h"
#include "values/paths.h"
#include "values/platform_error.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {

QVariantMap member(const char *uid)
{
    return {{QStringLiteral("uid"), QString::fromLatin1(uid)}};
}

class MemberFanOutTest : public ::testing::Test {
protected:
    static DocumentPath copyOf(const QVariantMap &member)
    {
        return paths::users().document(member.value(QStringLiteral("uid")).toString());
    }
    void store(const char *uid) { test::runTask(harness.store->replace(copyOf(member(uid)), {})); }
    bool marked(const char *uid)
    {
        return test::runTask(harness.store->read(copyOf(member(uid)))).value(QStringLiteral("mark")).toBool();
    }
    MemberFanOut::MakeWrite markCopy()
    {
        auto s = harness.store;
        return [s](const QVariantMap &m) { return s->update(copyOf(m), {{QStringLiteral("mark"), true}}); };
    }

    test::StoreHarness harness;
};

// Every copy is written; a copy that cannot be written is named in the outcome
// with the first failure's text, and the others are written all the same.
TEST_F(MemberFanOutTest, WaitingNamesTheMembersWhoseWriteFailed)
{
    store("ann");
    store("cid");
    MemberFanOut fanOut =
        MemberFanOut::start({member("ann"), member("bob"), member("cid"), member("dan")}, markCopy());
    EXPECT_EQ(fanOut.startError(), nullptr);
    std::vector<StartedWrite> writes = fanOut.takeWrites();
    ASSERT_EQ(writes.size(), 4u);
    EXPECT_EQ(writes[1].memberUid, QStringLiteral("bob"));

    const FanOutOutcome outcome = test::runTask(MemberFanOut::waitAll(std::move(writes)));
    EXPECT_FALSE(outcome.succeeded());
    EXPECT_EQ(outcome.failedMembers, (QStringList{QStringLiteral("bob"), QStringLiteral("dan")}));
    EXPECT_FALSE(outcome.firstError.isEmpty());
    EXPECT_TRUE(marked("ann"));
    EXPECT_TRUE(marked("cid"));
}

// A member whose write cannot even be started stops the fan-out there: the
// writes started before it still run, the members after it get none.
TEST_F(MemberFanOutTest, AStartThatThrowsStopsTheFanOutThere)
{
    store("ann");
    store("cid");
    const QVariantMap withoutUid{{QStringLiteral("username"), QStringLiteral("x")}};
    auto s = harness.store;
    const auto markOrRefuse = [s](const QVariantMap &m) {
        if (m.value(QStringLiteral("uid")).toString().isEmpty())
            throw PlatformError(PlatformError::Kind::Invalid, QStringLiteral("no uid"));
        return s->update(copyOf(m), {{QStringLiteral("mark"), true}});
    };
    MemberFanOut fanOut = MemberFanOut::start({member("ann"), withoutUid, member("cid")}, markOrRefuse);
    EXPECT_EQ(failureText(fanOut.startError()), QStringLiteral("no uid"));
    const FanOutOutcome outcome = test::runTask(MemberFanOut::waitAll(fanOut.takeWrites()));
    EXPECT_TRUE(outcome.succeeded());
    EXPECT_EQ(outcome.firstError, QString());
    EXPECT_TRUE(marked("ann"));
    EXPECT_FALSE(marked("cid"));
}

// With a check, each member's check runs before that member's write, and a
// member whose check says no is skipped.
TEST_F(MemberFanOutTest, CheckedFanOutSkipsCopiesThatSayNo)
{
    store("ann");
    store("cid");
    auto s = harness.store;
    const auto holdsCopy = [s](const QVariantMap &m) { return s->exists(copyOf(m)); };
    MemberFanOut fanOut = test::runTask(
        MemberFanOut::startChecked({member("ann"), member("bob"), member("cid")}, holdsCopy, markCopy()));
    EXPECT_EQ(fanOut.startError(), nullptr);
    std::vector<StartedWrite> writes = fanOut.takeWrites();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].memberUid, QStringLiteral("ann"));
    EXPECT_EQ(writes[1].memberUid, QStringLiteral("cid"));
    EXPECT_TRUE(test::runTask(MemberFanOut::waitAll(std::move(writes))).succeeded());
    EXPECT_TRUE(marked("ann"));
    EXPECT_TRUE(marked("cid"));
}

// The same change to every copy goes as one batch: the same outcome as single
// writes (the members without a copy named, the first failure's text), and a
// member without a usable copy stops the list there as a start that throws does.
TEST_F(MemberFanOutTest, BatchedUpdateTellsTheSameOutcomeAndStopsTheSameWay)
{
    store("ann");
    store("cid");
    const auto pathOrRefuse = [](const QVariantMap &m) {
        if (m.value(QStringLiteral("uid")).toString().isEmpty())
            throw PlatformError(PlatformError::Kind::Invalid, QStringLiteral("no uid"));
        return copyOf(m);
    };
    const QVariantMap change{{QStringLiteral("mark"), true}};
    MemberFanOut all = MemberFanOut::startUpdate({member("ann"), member("bob"), member("cid"), member("dan")},
                                                 pathOrRefuse, change, *harness.store);
    EXPECT_EQ(all.startError(), nullptr);
    const FanOutOutcome outcome = test::runTask(MemberFanOut::waitAll(std::move(all)));
    EXPECT_EQ(outcome.failedMembers, (QStringList{QStringLiteral("bob"), QStringLiteral("dan")}));
    EXPECT_FALSE(outcome.firstError.isEmpty());
    EXPECT_TRUE(marked("ann"));
    EXPECT_TRUE(marked("cid"));

    store("eve");
    store("fay");
    const QVariantMap withoutUid{{QStringLiteral("username"), QStringLiteral("x")}};
    MemberFanOut stopped =
        MemberFanOut::startUpdate({member("eve"), withoutUid, member("fay")}, pathOrRefuse, change, *harness.store);
    EXPECT_EQ(failureText(stopped.startError()), QStringLiteral("no uid"));
    EXPECT_TRUE(test::runTask(MemberFanOut::waitAll(std::move(stopped))).succeeded());
    EXPECT_TRUE(marked("eve"));
    EXPECT_FALSE(marked("fay"));
}

// A change the store cannot keep fails every member of the batch.
TEST_F(MemberFanOutTest, BatchedUpdateOfAValueThatCannotBeStoredFailsEveryMember)
{
    store("ann");
    MemberFanOut fanOut = MemberFanOut::startUpdate(
        {member("ann"), member("bob")}, [](const QVariantMap &m) { return copyOf(m); },
        {{QStringLiteral("mark"), QVariant(QByteArray("raw"))}}, *harness.store);
    const FanOutOutcome outcome = test::runTask(MemberFanOut::waitAll(std::move(fanOut)));
    EXPECT_EQ(outcome.failedMembers, (QStringList{QStringLiteral("ann"), QStringLiteral("bob")}));
    EXPECT_FALSE(marked("ann"));
}

} // namespace
} // namespace velmo

/*
 * Pins down the order in which a query sorts documents when the sort key holds values of different
 * types, or is missing. A scrambled set of documents is written one at a time, queried by "v" and
 * compared by id with a hand-written ascending list. The descending case expects that list
 * reversed, ties included. A second, smaller test covers documents whose timestamps are equal.
 */
#include "store_test_fixture.h"

#include "values/paths.h"

#include <QDateTime>

#include <cmath>
#include <limits>

using namespace velmo;

namespace {

CollectionPath tasks() { return paths::tasks(QStringLiteral("u1"), QStringLiteral("d1"), QStringLiteral("p1")); }

// Fixed to UTC so that the stored instants do not depend on the time zone of the machine running
// the test.
QDateTime utcMs(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC); }

// From here on a double can no longer hold every integer: 2^53 + 1 rounds to 2^53 when converted.
// "dbig" holds 2^53 as a double and "ibig" holds 2^53 + 1 as a qint64, so the two differ only in
// integer precision.
constexpr qint64 kTwoTo53 = qint64(1) << 53;

// Document id and its value of "v" (absent for "n0"). Written in a scrambled
// order so that nothing depends on the order of writing.
const QList<QPair<QString, QVariant>> kValues{
    {QStringLiteral("mb"), QVariantMap{{QStringLiteral("b"), 0}}},
    {QStringLiteral("t2"), utcMs(1001)},
    {QStringLiteral("s_a"), QStringLiteral("a")},
    {QStringLiteral("i1"), qint64(1)},
    {QStringLiteral("n1"), QVariant()},
    {QStringLiteral("l2"), QVariantList{2}},
    {QStringLiteral("dbig"), double(kTwoTo53)},
    {QStringLiteral("b1"), true},
    {QStringLiteral("s_emoji"), QStringLiteral("\U0001F600")},
    {QStringLiteral("m1"), QVariantMap{{QStringLiteral("a"), 1}}},
    {QStringLiteral("nan"), std::numeric_limits<double>::quiet_NaN()},
    {QStringLiteral("t1"), utcMs(1000)},
    {QStringLiteral("l12"), QVariantList{1, 2}},
    {QStringLiteral("d1"), 1.0},
    {QStringLiteral("s_B"), QStringLiteral("B")},
    {QStringLiteral("b0"), false},
    {QStringLiteral("m2"), QVariantMap{{QStringLiteral("a"), 2}}},
    {QStringLiteral("ibig"), kTwoTo53 + 1},
    {QStringLiteral("dm"), -2.5},
    {QStringLiteral("s_fffd"), QStringLiteral("\uFFFD")},
    {QStringLiteral("l1"), QVariantList{1}},
    {QStringLiteral("neg"), std::numeric_limits<qint64>::min()},
};

// null < bool < numbers < timestamps < text < lists < maps; ties by id.
const QStringList kAscending{
    QStringLiteral("n0"),     QStringLiteral("n1"),                              // null, missing key first by id
    QStringLiteral("b0"),     QStringLiteral("b1"),                              // false < true
    QStringLiteral("nan"),    QStringLiteral("neg"),  QStringLiteral("dm"),      // NaN first among numbers
    QStringLiteral("d1"),     QStringLiteral("i1"),                              // 1.0 == 1: tie by id
    QStringLiteral("dbig"),   QStringLiteral("ibig"),                            // 2^53 < 2^53 + 1, exactly
    QStringLiteral("t1"),     QStringLiteral("t2"),                              // by instant
    QStringLiteral("s_B"),    QStringLiteral("s_a"),                             // code point order
    QStringLiteral("s_fffd"), QStringLiteral("s_emoji"),                         // U+FFFD < U+1F600
    QStringLiteral("l1"),     QStringLiteral("l12"),  QStringLiteral("l2"),      // element-wise, prefix first
    QStringLiteral("m1"),     QStringLiteral("m2"),   QStringLiteral("mb"),      // by key, then value
};

// Reduces a result to its ids in the order received, so a failed comparison shows the order
// directly.
QStringList ids(const DocumentList &docs)
{
    QStringList out;
    for (const Document &doc : docs)
        out.append(doc.id);
    return out;
}

QCoro::Task<> writeAll(std::shared_ptr<DocumentStore> store)
{
    // "n0" has a different key and no "v" at all, while "n1" in kValues has "v" set to null. The
    // query must return both, and since they rank as equal, their ids decide.
    auto task = store->replace(tasks().document(QStringLiteral("n0")), {{QStringLiteral("other"), 1}});
    co_await task;
    for (const auto &[id, value] : kValues) {
        // Document ids are taken from kValues, so an entry added there also needs a place in
        // kAscending.
        auto write = store->replace(tasks().document(id), {{QStringLiteral("v"), value}});
        co_await write;
    }
}

// One parameter of the order test; the name becomes part of the test's name as well as its printed
// form.
struct OrderCase {
    const char *name;
    SortOrder order;
    QStringList expected;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name instead of the
// raw bytes of the struct.
void PrintTo(const OrderCase &c, std::ostream *os) { *os << c.name; }

// Takes the list by value, so reversing it leaves kAscending untouched.
QStringList reversed(QStringList list)
{
    std::reverse(list.begin(), list.end());
    return list;
}

} // namespace

class StoreQueryOrder : public test::StoreTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(StoreQueryOrder, FollowsTheTotalOrderOverTypes)
{
    test::runTask(writeAll(store));
    // Two neighbours in the expected list are easy to get wrong. "s_fffd" comes before "s_emoji"
    // by code point, but comparing UTF-16 units would swap them, since U+1F600 starts with the
    // surrogate 0xD83D, which is below 0xFFFD. "d1" and "i1" hold 1.0 and 1, which tie across
    // number types, so the ascending order has "d1" first and the descending one "i1".
    const DocumentList docs = test::runTask(store->query(tasks(), QStringLiteral("v"), GetParam().order));
    EXPECT_EQ(ids(docs), GetParam().expected);
}

// The last argument names each test after its case instead of its index. GoogleTest accepts only
// letters, digits and underscores there, so case names have no spaces.
INSTANTIATE_TEST_SUITE_P(Store, StoreQueryOrder,
                         ::testing::Values(OrderCase{"Ascending", SortOrder::Ascending, kAscending},
                                           OrderCase{"DescendingIsTheExactReverse", SortOrder::Descending,
                                                     reversed(kAscending)}),
                         [](const ::testing::TestParamInfo<OrderCase> &info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Server, StoreQueryOrder,
                         ::testing::Values(OrderCase{"Ascending", SortOrder::Ascending, kAscending},
                                           OrderCase{"DescendingIsTheExactReverse", SortOrder::Descending,
                                                     reversed(kAscending)}),
                         [](const ::testing::TestParamInfo<OrderCase> &info) { return std::string(info.param.name); });

class StoreQueryTies : public test::StoreTest {};

TEST_F(StoreQueryTies, EqualKeysKeepIdOrderWhateverTheWriteOrder)
{
    // The department list of the program sorts by "createdAt"; equal moments must not shuffle.
    const QDateTime moment = utcMs(1709806272345);
    // Neither ascending nor descending by id, so a result in order of writing would differ from
    // the expected one.
    const QStringList written{QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b")};
    for (const QString &id : written)
        test::runTask(store->replace(tasks().document(id), {{QStringLiteral("createdAt"), moment}}));
    // Written last but holding the earliest moment, so it must move to the front, ahead of the
    // three that tie.
    test::runTask(store->replace(tasks().document(QStringLiteral("0")), {{QStringLiteral("createdAt"), utcMs(0)}}));

    EXPECT_EQ(ids(test::runTask(store->query(tasks(), QStringLiteral("createdAt"), SortOrder::Ascending))),
              (QStringList{QStringLiteral("0"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
}

/*
 * Checks which values survive a write and a read, which are refused, and how stored bytes that do
 * not decode to a document are read. Three tables of cases drive the parameterized suites: round
 * trips are compared with sameTyped, refusals must raise an Invalid error that names the place,
 * and damaged bytes are planted by insertRaw, bypassing the store. The first two suites run
 * against both the embedded store and the server; the damage suite runs on the embedded store
 * only, because it writes straight into that database.
 */
#include "store_test_fixture.h"

#include "values/cbor_codec.h"
#include "values/paths.h"
#include "values/platform_error.h"

#include <QDateTime>
#include <QCborArray>
#include <QPoint>
#include <QUrl>

#include <sqlite3.h>

#include <limits>

using namespace velmo;

namespace {

// The one document most tests here write to; insertRaw spells the same place as the columns
// 'users' and 'u1'.
DocumentPath doc() { return paths::user(QStringLiteral("u1")); }

// Equal values of equal types, all the way down (QVariant's own == treats 1 and 1.0 alike).
::testing::AssertionResult sameTyped(const QVariant &actual, const QVariant &expected, const QString &at = {})
{
    const auto where = [&] { return at.isEmpty() ? std::string("(value)") : at.toStdString(); };
    // Checking the type first makes an int fail where a qint64 is expected, even when the numbers
    // are equal, and lets the branches below convert both sides alike.
    if (actual.typeId() != expected.typeId())
        return ::testing::AssertionFailure() << where() << ": type " << actual.metaType().name() << " instead of "
                                             << expected.metaType().name();
    switch (expected.typeId()) {
    case QMetaType::QVariantList: {
        const QVariantList a = actual.toList();
        const QVariantList e = expected.toList();
        if (a.size() != e.size())
            return ::testing::AssertionFailure() << where() << ": " << a.size() << " items instead of " << e.size();
        // The path grows with each level, so a mismatch in item 2 of a list under key k is
        // reported at ".k[2]".
        for (qsizetype i = 0; i < e.size(); ++i) {
            if (auto r = sameTyped(a.at(i), e.at(i), at + QStringLiteral("[%1]").arg(i)); !r)
                return r;
        }
        return ::testing::AssertionSuccess();
    }
    case QMetaType::QVariantMap: {
        const QVariantMap a = actual.toMap();
        const QVariantMap e = expected.toMap();
        // QVariantMap keeps its keys sorted, so the two lists compare regardless of insertion
        // order. With equal keys, the lookups below cannot mistake a missing key for a null value.
        if (a.keys() != e.keys())
            return ::testing::AssertionFailure() << where() << ": keys " << a.keys().join(u',').toStdString()
                                                 << " instead of " << e.keys().join(u',').toStdString();
        for (auto it = e.cbegin(); it != e.cend(); ++it) {
            if (auto r = sameTyped(a.value(it.key()), it.value(), at + QLatin1Char('.') + it.key()); !r)
                return r;
        }
        return ::testing::AssertionSuccess();
    }
    // QDateTime's own equality compares instants and ignores the time zone, so the UTC requirement
    // is checked separately.
    case QMetaType::QDateTime:
        if (actual.toDateTime().timeSpec() != Qt::UTC)
            return ::testing::AssertionFailure() << where() << ": read back not in UTC";
        if (actual.toDateTime().toMSecsSinceEpoch() != expected.toDateTime().toMSecsSinceEpoch())
            return ::testing::AssertionFailure() << where() << ": " << actual.toDateTime().toString(Qt::ISODateWithMs).toStdString();
        return ::testing::AssertionSuccess();
    default:
        if (actual != expected)
            return ::testing::AssertionFailure() << where() << ": " << actual.toString().toStdString() << " instead of "
                                                 << expected.toString().toStdString();
        return ::testing::AssertionSuccess();
    }
}

QDateTime utcMs(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC); }

// written goes into the store and read is what must come back. They differ where the store settles
// on one type, as with the int 42 that returns as a qint64.
struct RoundTrip {
    const char *name;
    QVariant written;
    QVariant read;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in place of the
// object's raw bytes.
void PrintTo(const RoundTrip &c, std::ostream *os) { *os << c.name; }

// Defined ahead of kRoundTrips, which copies it: dynamic initialization within one source file
// follows the order of definition.
const QVariantMap kDeliverable{{QStringLiteral("urlDownload"), QStringLiteral("file:///data/files/x/report.pdf")},
                               {QStringLiteral("filename"), QStringLiteral("report.pdf")}};

// Some cases sit on an edge. The timestamp -86400001 is 1969-12-30 23:59:59.999 UTC, so both the
// sign and the milliseconds must survive. The timestamp with a one-hour offset keeps its instant
// and loses the offset. 1.0 must not turn into an integer, and 0.5f is exact in binary, so it
// equals the double 0.5.
const RoundTrip kRoundTrips[] = {
    {"Null", QVariant(), QVariant()},
    {"True", true, true},
    {"False", false, false},
    {"IntBecomesInteger", 42, qint64(42)},
    {"LargestInteger", std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max()},
    {"SmallestInteger", std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::min()},
    {"UnsignedWithinRange", quint64(7), qint64(7)},
    {"DoubleStaysDoubleWhenWhole", 1.0, 1.0},
    {"DoubleFraction", 0.1, 0.1},
    {"HugeDouble", 1e300, 1e300},
    {"FloatBecomesDouble", 0.5f, 0.5},
    {"EmptyTextStaysText", QString(QLatin1String("")), QString(QLatin1String(""))},
    {"Unicode", QStringLiteral("Grüße \U0001F44B \u4E2D"), QStringLiteral("Grüße \U0001F44B \u4E2D")},
    {"TimestampWithMilliseconds", utcMs(1709806272345), utcMs(1709806272345)},
    {"TimestampWithOffsetReadsAsUtc",
     QDateTime::fromMSecsSinceEpoch(1709806272001, Qt::OffsetFromUTC, 3600), utcMs(1709806272001)},
    {"TimestampBeforeEpoch", utcMs(-86400001), utcMs(-86400001)},
    {"UrlBecomesText", QUrl(QStringLiteral("file:///tmp/a b.png")), QStringLiteral("file:///tmp/a%20b.png")},
    {"StringListBecomesList", QStringList{QStringLiteral("x"), QStringLiteral("y")},
     QVariantList{QStringLiteral("x"), QStringLiteral("y")}},
    {"HashBecomesMap", QVariantHash{{QStringLiteral("k"), 1}}, QVariantMap{{QStringLiteral("k"), qint64(1)}}},
    {"ListOfDeliverables", QVariantList{kDeliverable, kDeliverable}, QVariantList{kDeliverable, kDeliverable}},
    {"NestedListsAndMaps",
     QVariantList{1, QStringLiteral("a"), QVariantList{true, QVariant()},
                  QVariantMap{{QStringLiteral("k"), 2.5}, {QStringLiteral("when"), utcMs(1000)}}},
     QVariantList{qint64(1), QStringLiteral("a"), QVariantList{true, QVariant()},
                  QVariantMap{{QStringLiteral("k"), 2.5}, {QStringLiteral("when"), utcMs(1000)}}}},
    {"DeepMap",
     QVariantMap{{QStringLiteral("a"),
                  QVariantMap{{QStringLiteral("b"), QVariantMap{{QStringLiteral("c"), QVariantList{1, 2}}}}}}},
     QVariantMap{{QStringLiteral("a"),
                  QVariantMap{{QStringLiteral("b"), QVariantMap{{QStringLiteral("c"), QVariantList{qint64(1), qint64(2)}}}}}}}},
    {"EmptyListAndMap", QVariantList{QVariantList(), QVariantMap()}, QVariantList{QVariantList(), QVariantMap()}},
};

} // namespace

class StoreValueRoundTrip : public test::StoreTest, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(StoreValueRoundTrip, ReadsBackTheSameTypeAndValue)
{
    const RoundTrip &c = GetParam();
    test::runTask(store->replace(doc(), {{QStringLiteral("v"), c.written}}));
    const Document back = test::runTask(store->read(doc()));
    ASSERT_TRUE(back.exists);
    // value() also returns an invalid QVariant for a missing key, so without this check the Null
    // case could not tell a stored null from a dropped key.
    ASSERT_TRUE(back.data.contains(QStringLiteral("v")));
    EXPECT_TRUE(sameTyped(back.value(QStringLiteral("v")), c.read));

    // Merging the same value keeps it exactly too (the read-modify-write path).
    test::runTask(store->merge(doc(), {{QStringLiteral("w"), c.written}}));
    EXPECT_TRUE(sameTyped(test::runTask(store->read(doc())).value(QStringLiteral("w")), c.read));
}

INSTANTIATE_TEST_SUITE_P(Store, StoreValueRoundTrip, ::testing::ValuesIn(kRoundTrips),
                         [](const ::testing::TestParamInfo<RoundTrip> &info) { return std::string(info.param.name); });
// The prefix makes the full suite name start with "Server/", which is what SetUp looks for when it
// switches the store.
INSTANTIATE_TEST_SUITE_P(Server, StoreValueRoundTrip, ::testing::ValuesIn(kRoundTrips),
                         [](const ::testing::TestParamInfo<RoundTrip> &info) { return std::string(info.param.name); });

namespace {

// Wraps the value from the inside out: depth 0 gives a plain 1, depth 2 gives [[1]].
QVariant nestedLists(int depth)
{
    QVariant v = 1;
    for (int i = 0; i < depth; ++i)
        v = QVariantList{v};
    return v;
}

// pathInMessage is where the error must say the bad value sits. It is matched as a substring, so
// "v[0]" also accepts a deeper path such as "v[0][0]".
struct Refusal {
    const char *name;
    QVariantMap data;
    const char *pathInMessage;
};

void PrintTo(const Refusal &c, std::ostream *os) { *os << c.name; }

// In the last case item 0 of the list is a valid 1 and item 1 is the QPoint, hence "a.b[1]". The
// nested case goes five levels past kMaxDepth, so it stays too deep if that limit changes.
const Refusal kRefusals[] = {
    {"Bytes", {{QStringLiteral("v"), QByteArray("raw")}}, "v"},
    {"DateWithoutTime", {{QStringLiteral("v"), QDate(2024, 3, 7)}}, "v"},
    {"InvalidDateTime", {{QStringLiteral("v"), QDateTime()}}, "v"},
    {"YearBeyond9999", {{QStringLiteral("v"), QDateTime(QDate(10000, 1, 1), QTime(0, 0), Qt::UTC)}}, "v"},
    {"UnsignedAboveSignedRange", {{QStringLiteral("v"), std::numeric_limits<quint64>::max()}}, "v"},
    {"NestedTooDeep", {{QStringLiteral("v"), nestedLists(cbor::kMaxDepth + 5)}}, "v[0]"},
    {"BadValueDeepInside",
     {{QStringLiteral("a"),
       QVariantMap{{QStringLiteral("b"), QVariantList{1, QVariant::fromValue(QPoint(1, 2))}}}}},
     "a.b[1]"},
};

} // namespace

class StoreValueRefusal : public test::StoreTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(StoreValueRefusal, IsInvalidNamesWhereAndWritesNothing)
{
    const Refusal &c = GetParam();
    // The same data must be refused by replace (0), merge (1) and add (2).
    for (int op = 0; op < 3; ++op) {
        try {
            if (op == 0)
                test::runTask(store->replace(doc(), c.data));
            else if (op == 1)
                test::runTask(store->merge(doc(), c.data));
            else
                (void)test::runTask(store->add(paths::users(), c.data));
            // ADD_FAILURE records the failure without leaving the test, so the remaining
            // operations are still tried.
            ADD_FAILURE() << "accepted by operation " << op;
        } catch (const PlatformError &e) {
            EXPECT_EQ(e.kind(), PlatformError::Kind::Invalid);
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.pathInMessage))) << e.message().toStdString();
        }
    }
    // replace and merge aim at users/u1 and add at the users collection, so one listing covers all
    // three.
    EXPECT_TRUE(test::runTask(store->list(paths::users())).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Store, StoreValueRefusal, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<Refusal> &info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Server, StoreValueRefusal, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<Refusal> &info) { return std::string(info.param.name); });

namespace {

struct Damage {
    const char *name;
    QByteArray bytes;
};

void PrintTo(const Damage &c, std::ostream *os) { *os << c.name; }

// The length 10 is spelled out because the literal contains a zero byte, where a measured length
// would stop at 2. The last two cases hold well-formed CBOR that is still no document: one has two
// extra bytes after the map, the other has an array at the top.
const Damage kDamages[] = {
    {"NotCbor", QByteArray("\xff\xff\x00garbage", 10)},
    {"Empty", QByteArray()},
    {"CutShort", cbor::encode(QVariantMap{{QStringLiteral("title"), QStringLiteral("long enough")}}).left(6)},
    {"TrailingBytes", cbor::encode(QVariantMap{{QStringLiteral("t"), 1}}) + QByteArray("zz")},
    {"ArrayNotMap", QCborValue(QCborArray{1, 2}).toCbor()},
};

// Both parameters are taken by value so that they live in the coroutine's frame while it is
// suspended; references could outlive the caller's objects.
QCoro::Task<> insertRaw(std::shared_ptr<SqliteDatabase> database, QByteArray bytes)
{
    auto write = [bytes](sqlite3 *db) {
        sqlite3_stmt *st = nullptr;
        SqliteDatabase::check(db, sqlite3_prepare_v2(db, "INSERT INTO documents VALUES ('users', 'u1', ?1)", -1, &st, nullptr),
                              "prepare");
        // The pointer must not be null, even for no bytes, since SQLite would then bind NULL
        // instead of an empty blob. SQLITE_TRANSIENT makes SQLite take its own copy.
        sqlite3_bind_blob(st, 1, bytes.isEmpty() ? "" : bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(st);
        // Finalizing before the result is checked releases the statement even when the insert
        // failed.
        sqlite3_finalize(st);
        SqliteDatabase::check(db, rc, "insert");
    };
    QCoro::Task<> task = database->run(write);
    co_await task;
}

} // namespace

class StoreDamagedDocument : public test::StoreTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(StoreDamagedDocument, ReadsAsEmptyIsListedAndCanBeWrittenAgain)
{
    test::runTask(insertRaw(harness.database, GetParam().bytes));
    // An intact neighbour, to show that one damaged row does not spoil the listing.
    test::runTask(store->replace(paths::user(QStringLiteral("u2")), {{QStringLiteral("name"), QStringLiteral("ok")}}));

    const Document damaged = test::runTask(store->read(doc()));
    // The row is there, so the document exists; only its contents are lost.
    EXPECT_TRUE(damaged.exists);
    EXPECT_TRUE(damaged.data.isEmpty());

    // The damaged document has no "name" to sort by, yet it must still be listed, ahead of the one
    // that has it.
    const DocumentList all = test::runTask(store->query(paths::users(), QStringLiteral("name"), SortOrder::Ascending));
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all.at(0).id, QStringLiteral("u1"));
    EXPECT_TRUE(all.at(0).data.isEmpty());
    EXPECT_EQ(all.at(1).value(QStringLiteral("name")), QStringLiteral("ok"));

    // An update starts from what a read shows: no keys.
    test::runTask(store->update(doc(), {{QStringLiteral("name"), QStringLiteral("fixed")}}));
    EXPECT_EQ(test::runTask(store->read(doc())).data, (QVariantMap{{QStringLiteral("name"), QStringLiteral("fixed")}}));
}

INSTANTIATE_TEST_SUITE_P(Store, StoreDamagedDocument, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage> &info) { return std::string(info.param.name); });

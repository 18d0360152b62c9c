/*
 * Runs a table of single store operations against the same small starting data and checks three
 * things for each: the value returned, the kind of error raised and the complete contents of the
 * collection afterwards. Each case carries a coroutine that performs the operation and turns its
 * result into a QVariant, so one test body can compare them all. That body seeds the store, runs
 * the operation through a wrapper that captures platform errors, and lists the collection again. A
 * separate test covers default-constructed paths.
 */
#include "store_test_fixture.h"

#include "values/paths.h"
#include "values/platform_error.h"

#include <QRegularExpression>

#include <optional>

using namespace velmo;

namespace {

// Every case starts from the same departments of user "u1": "a" (with a
// project below it) and "b".
CollectionPath departments() { return paths::departments(QStringLiteral("u1")); }
DocumentPath department(const char *id) { return paths::department(QStringLiteral("u1"), QString::fromUtf8(id)); }
// Lives in a sub-collection of "a", so it can show whether an operation on "a" also reaches what
// lies below it.
DocumentPath projectOfA() { return paths::project(QStringLiteral("u1"), QStringLiteral("a"), QStringLiteral("p")); }

// Has two keys, so a case that writes only "title" shows through "iconCode" whether the other keys
// were kept or dropped.
const QVariantMap kA{{QStringLiteral("title"), QStringLiteral("A")}, {QStringLiteral("iconCode"), qint64(57763)}};
const QVariantMap kB{{QStringLiteral("title"), QStringLiteral("B")}};

// Packs the id, the exists flag and the data into one map, so that a plain QVariant comparison
// covers all three.
QVariantMap asMap(const Document &doc)
{
    return {{QStringLiteral("id"), doc.id}, {QStringLiteral("exists"), doc.exists}, {QStringLiteral("data"), doc.data}};
}

// Keeps the order of the documents, because the list and query cases check the order as well as
// the contents.
QVariantList asList(const DocumentList &docs)
{
    QVariantList out;
    for (const Document &doc : docs)
        out.append(asMap(doc));
    return out;
}

// Each write's outcome: "stored" or the kind of its error.
QVariantList outcomeNames(const WriteOutcomes &outcomes)
{
    QVariantList out;
    // One name is appended per outcome, so the position in the result still tells which document
    // it belongs to.
    for (const std::exception_ptr &error : outcomes) {
        // A null exception_ptr stands for a write that succeeded.
        if (!error) {
            out.append(QStringLiteral("stored"));
            continue;
        }
        try {
            // The exception behind an exception_ptr can only be examined by throwing it again and
            // catching it by type.
            std::rethrow_exception(error);
        } catch (const PlatformError &e) {
            out.append(kindName(e.kind()));
        } catch (...) {
            out.append(QStringLiteral("other"));
        }
    }
    return out;
}

using Op = QCoro::Task<QVariant> (*)(std::shared_ptr<DocumentStore>);

// The id an add returned stands in the expected collection under this name.
const QString kNewId = QStringLiteral("@new");

// One row of the table: the operation, what it must return or raise, and what the collection must
// hold afterwards. The fields are filled by position in kCases, so their order matters.
struct SemanticsCase {
    const char *name;
    // A plain function pointer, which only lambdas without captures convert to. That also suits
    // coroutines: captures would live in the lambda object and not in the coroutine frame, while
    // the store passed by value is kept in the frame across suspensions.
    Op op;
    // Not compared when resultIsNewId is set. When an error is expected it is QVariant(), which is
    // what attempt() returns after catching one.
    QVariant result;
    // nullopt means that the operation must succeed; an unexpected error fails the case just as a
    // missing one does.
    std::optional<PlatformError::Kind> error;
    // The whole collection of departments by id, not just the changes, so a stray or lost document
    // fails the case too.
    QMap<QString, QVariantMap> after;
    // Set where the result is a generated id, which cannot be written down in advance and is
    // checked by its form instead. Cases that leave it out get false.
    bool resultIsNewId = false;
};

// Makes a failing case show up under its name rather than as a dump of the struct's bytes.
void PrintTo(const SemanticsCase &c, std::ostream *os) { *os << c.name; }

// Must match the departments written by seed(). The project below "a" is not included, as it
// belongs to another collection and is checked separately.
const QMap<QString, QVariantMap> kSeed{{QStringLiteral("a"), kA}, {QStringLiteral("b"), kB}};

QMap<QString, QVariantMap> seedWith(const QString &id, const QVariantMap &data)
{
    QMap<QString, QVariantMap> out = kSeed;
    // insert() replaces the whole entry for a known id, so seedWith("a", ...) has to list every
    // key that "a" should end up with, while "zz" simply becomes a third document.
    out.insert(id, data);
    return out;
}

// Works on a copy like seedWith(), so the shared seed stays the same for the other cases.
QMap<QString, QVariantMap> seedWithout(const QString &id)
{
    QMap<QString, QVariantMap> out = kSeed;
    out.remove(id);
    return out;
}

// In the cases below "a" and "b" are the seeded departments and "zz" is an id that was never
// written. Read-only cases expect the unchanged seed afterwards.
const SemanticsCase kCases[] = {
    {"ReadGivesKeysAndId",
     [](std::shared_ptr<DocumentStore> s) -> QCoro::Task<QVariant> {
         const Document doc = co_await s->read(department("a"));
         co_return asMap(doc);
     },
     QVariantMap{{QStringLiteral("id"), QStringLiteral("a")}, {QStringLiteral("exists"), true}, {QStringLiteral("data"), kA}},
     std::nullopt, kSeed},
    {"ReadOfMissingDocumentIsEmptyNotAnError",
     [](std::shared_ptr<DocumentStore> s) -> QCoro::Task<QVariant> {
         // The result still carries the requested id, with exists false and empty data, so a
         // caller learns of the absence from the flag and not from an exception.
         const Document doc = co_await s->read(department("zz"));
         co_return asMap(doc);
     },
     QVariantMap{{QStringLiteral("id"), QStringLiteral("zz")}, {QStringLiteral("exists"), false},
                 {QStringLiteral("data"), QVariantMap()}},
     std::nullopt, kSeed},
    {"ExistsOfStoredDocument",
     [](std::shared_ptr<DocumentStore> s) -> QCoro::Task<QVariant> {
         const bool found = co_await s->exists(department("b"));
         co_return found;
     },
     true, std::nullopt, kSeed},
    {"ExistsOfMissingDocument",
     [](std::shared_ptr<DocumentStore> s) -> QCoro::Task<QVariant> {
         const bool found = co_await s->exists(department("zz"));
         co_return found;
     },
     false, std::nullopt, kSeed},
    {"ReplaceLeavesExactlyTheGivenKeys",
     [](std::shared_ptr<DocumentStore> s) -> QCoro::Task<QVariant> {
         // The new data shares no key with the old, so a leftover "title" or "iconCode" would show
         // that the data was merged instead of replaced.
         auto task = s->replace(department("a"), {{QStringLiteral("name"), QStringLiteral("X")}});
         co_await task;
         co_return QVariant();
     },
     QVariant(), std::nullopt, seedWith(QStringLiteral("a"), {{QStringLiteral("name"), QStringLiteral("X")}})},
    {"ReplaceCreatesAMissingDocument",
     [](std::shared_ptr<DocumentStore> s) -> QCoro::Task<QVariant> {
         auto task = s->replace(department("zz"), {{QStringLiteral("name"), QStringLiteral("Z")}});
         co_await task;
         co_return QVariant();
     },
     QVariant(), std::nullopt, seedWith(QStringLiteral("zz"), {{QStringLiteral("name"), QStringLiteral("Z")}})},
    {"UpdateSetsKeysAndKeepsTheOthers",
     [](std::shared_ptr<DocumentStore> s) -> QCoro::Task<QVariant> {
         // "extra" is set to null on purpose: the key must be stored with a null value, not
         // dropped or treated as a deletion.
         auto task = s->update(department("a"), {{QStringLiteral("title"), QStringLiteral("A2")},
                                              {QStringLiteral("extra"), QVariant()}});
         co_await task;
         co_return QVariant();
     },
     QVariant(), std::nullopt,
     seedWith(QStringLiteral("a"), {{QStringLiteral("title"), QStringLiteral("A2")},
                                    {QStringLiteral("iconCode"), qint64(57763)},
                                    {QStringLiteral("extra"), QVariant()}})},
    {"UpdateOfMissingDocumentIsNotFoundAndCreatesNothing",
     [](std::shared_ptr<DocumentStore> s) -> QCoro::Task<QVariant> {
         // The expected contents are the plain seed, so raising NotFound while still creating "zz"
         // would fail as well.
         auto task = s->update(department("zz"), {{QStringLiteral("title"), QStringLiteral("Z")}});
         co_await task;
         co_return QVariant();
     },
     QVariant(), PlatformError::Kind::NotFound, kSeed},
    {"UpdateEachSetsKeysEverywhereAndAMissingDocumentFailsAlone",
     [](std::shared_ptr<DocumentStore> s) -> QCoro::Task<QVariant> {
         // The missing document sits between two stored ones. The expected outcomes are stored,
         // NotFound, stored, which shows that the failure neither stops the write to "b" nor
         // undoes the one to "a", and that outcomes follow the order of the paths.
         auto task = s->updateEach({department("a"), department("zz"), department("b")},
                                   {{QStringLiteral("title"), QStringLiteral("T")}, {QStringLiteral("n"), qint64(2)}});
         const WriteOutcomes outcomes = co_await task;
         co_return outcomeNames(outcomes);
     },
     QVariantList{QStringLiteral("stored"), kindName(PlatformError::Kind::NotFound), QStringLiteral("stored")},
     std::nullopt,
     {{QStringLiteral("a"),
       {{QStringLiteral("title"), QStringLiteral("T")}, {QStringLiteral("iconCode"), qint64(57763)},
        {QStringLiteral("n"), qint64(2)}}},
      {QStringLiteral("b"), {{QStringLiteral("title"), QStringLiteral("T")}, {QStringLiteral("n"), qint64(2)}}}}},
    {"UpdateEachOfAValueThatCannotBeStoredWritesNothing",
     [](std::shared_ptr<DocumentStore> s) -> QCoro::Task<QVariant> {
         // A raw byte array is refused for the call as a whole: Invalid is thrown from the await,
         // and no list of outcomes comes back. "a" must keep its old title.
         auto task = s->updateEach({department("a")}, {{QStringLiteral("title"), QVariant(QByteArray("raw"))}});
         const WriteOutcomes outcomes = co_await task;
         co_return outcomeNames(outcomes);
     },
     QVariant(), PlatformError::Kind::Invalid, kSeed},
    {"MergeSetsKeysAndKeepsTheOthers",
     [](std::shared_ptr<DocumentStore> s) -> QCoro::Task<QVariant> {
         // Only "title" is passed, so "iconCode" in the expected data must come from the stored
         // document.
         auto task = s->merge(department("a"), {{QStringLiteral("title"), QStringLiteral("A3")}});
         co_await task;
         co_return QVariant();
     },
     QVariant(), std::nullopt,
     seedWith(QStringLiteral("a"),
              {{QStringLiteral("title"), QStringLiteral("A3")}, {QStringLiteral("iconCode"), qint64(57763)}})},
    {"MergeCreatesAMissingDocument",
     [](std::shared_ptr<DocumentStore> s) -> QCoro::Task<QVariant> {
         // This is where merge() and update() part: the same call through update() fails with
         // NotFound.
         auto task = s->merge(department("zz"), {{QStringLiteral("title"), QStringLiteral("Z")}});
         co_await task;
         co_return QVariant();
     },
     QVariant(), std::nullopt, seedWith(QStringLiteral("zz"), {{QStringLiteral("title"), QStringLiteral("Z")}})},
    {"RemoveDeletesTheDocumentButNotItsSubCollections",
     [](std::shared_ptr<DocumentStore> s) -> QCoro::Task<QVariant> {
         co_await s->remove(department("a"));
         // Checked inside the operation so that it becomes the case's result; the document "p"
         // must outlive its removed parent "a".
         const bool subDocumentKept = co_await s->exists(projectOfA());
         co_return subDocumentKept;
     },
     true, std::nullopt, seedWithout(QStringLiteral("a"))},
    {"RemoveOfMissingDocumentIsNoError",
     [](std::shared_ptr<DocumentStore> s) -> QCoro::Task<QVariant> {
         co_await s->remove(department("zz"));
         co_return QVariant();
     },
     QVariant(), std::nullopt, kSeed},
    {"AddStoresUnderANewIdAndReturnsIt",
     [](std::shared_ptr<DocumentStore> s) -> QCoro::Task<QVariant> {
         // The id is only known at run time, so the expected contents hold the document under
         // kNewId until the test body swaps in the returned id.
         auto task = s->add(departments(), {{QStringLiteral("title"), QStringLiteral("N")}});
         const QString id = co_await task;
         co_return id;
     },
     QVariant(), std::nullopt, seedWith(kNewId, {{QStringLiteral("title"), QStringLiteral("N")}}), true},
    {"NewIdWritesNothing",
     [](std::shared_ptr<DocumentStore> s) -> QCoro::Task<QVariant> { co_return s->newId(departments()); },
     QVariant(), std::nullopt, kSeed, true},
    {"ListGivesEveryDocumentOrderedById",
     [](std::shared_ptr<DocumentStore> s) -> QCoro::Task<QVariant> {
         const DocumentList docs = co_await s->list(departments());
         co_return asList(docs);
     },
     QVariantList{QVariantMap{{QStringLiteral("id"), QStringLiteral("a")}, {QStringLiteral("exists"), true},
                              {QStringLiteral("data"), kA}},
                  QVariantMap{{QStringLiteral("id"), QStringLiteral("b")}, {QStringLiteral("exists"), true},
                              {QStringLiteral("data"), kB}}},
     std::nullopt, kSeed},
    {"ListOfEmptyCollectionIsEmpty",
     [](std::shared_ptr<DocumentStore> s) -> QCoro::Task<QVariant> {
         // Only "a" was given a project, so the projects of "b" are a collection that nothing was
         // ever written to.
         auto task = s->list(paths::projects(QStringLiteral("u1"), QStringLiteral("b")));
         const DocumentList docs = co_await task;
         co_return asList(docs);
     },
     QVariantList(), std::nullopt, kSeed},
    {"QueryOrdersByTheKey",
     [](std::shared_ptr<DocumentStore> s) -> QCoro::Task<QVariant> {
         // Descending by title gives B before A, the opposite of the id order, so a query that
         // ignored the key or the direction would fail.
         auto task = s->query(departments(), QStringLiteral("title"), SortOrder::Descending);
         const DocumentList docs = co_await task;
         co_return asList(docs);
     },
     QVariantList{QVariantMap{{QStringLiteral("id"), QStringLiteral("b")}, {QStringLiteral("exists"), true},
                              {QStringLiteral("data"), kB}},
                  QVariantMap{{QStringLiteral("id"), QStringLiteral("a")}, {QStringLiteral("exists"), true},
                              {QStringLiteral("data"), kA}}},
     std::nullopt, kSeed},
};

// Writes the starting data that kSeed describes, plus the project below "a". A change here needs
// the same change in kSeed.
QCoro::Task<> seed(std::shared_ptr<DocumentStore> store)
{
    co_await store->replace(department("a"), kA);
    co_await store->replace(department("b"), kB);
    auto task = store->replace(projectOfA(), {{QStringLiteral("title"), QStringLiteral("P")}});
    co_await task;
}

// Runs one operation and turns a PlatformError into a value, so the test body can compare it with
// the expected kind. The kind is written through the pointer, which must stay valid until the task
// has finished; the test passes the address of a local and runs the task to its end.
QCoro::Task<QVariant> attempt(Op op, std::shared_ptr<DocumentStore> store, std::optional<PlatformError::Kind> *error)
{
    try {
        // An exception of another type is not caught below and leaves through the returned task,
        // failing the test instead of passing for a platform error.
        const QVariant result = co_await op(store);
        co_return result;
    } catch (const PlatformError &e) {
        *error = e.kind();
    }
    // Reached only after a PlatformError was caught.
    co_return QVariant();
}

} // namespace

class StoreSemantics : public test::StoreTest, public ::testing::WithParamInterface<SemanticsCase> {};

TEST_P(StoreSemantics, ResultAndCollectionAfterwards)
{
    const SemanticsCase &c = GetParam();
    // Runs outside attempt(), so an error while seeding is not mistaken for the error a case
    // expects.
    test::runTask(seed(store));

    std::optional<PlatformError::Kind> error;
    const QVariant result = test::runTask(attempt(c.op, store, &error));

    // An ASSERT and not an EXPECT: the next step dereferences both optionals, which is only valid
    // once they are known to be filled or empty together.
    ASSERT_EQ(error.has_value(), c.error.has_value()) << (error ? kindName(*error).toStdString() : "no error");
    if (c.error) {
        EXPECT_EQ(*error, *c.error);
    }
    // A copy, because the case is const and the placeholder id may have to be replaced.
    QMap<QString, QVariantMap> expected = c.after;
    if (c.resultIsNewId) {
        const QString id = result.toString();
        // The whole id must be exactly 20 ASCII letters or digits, with nothing before or after
        // them.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z0-9]{20}$")).match(id).hasMatch()) << id.toStdString();
        EXPECT_FALSE(kSeed.contains(id));
        // take() removes the document from under "@new" and insert() files it under the real id.
        // The case for newId() has no such entry, so its expected contents stay the plain seed and
        // show that nothing was written.
        if (expected.contains(kNewId))
            expected.insert(id, expected.take(kNewId));
    } else {
        EXPECT_EQ(result, c.result);
    }

    // Keyed by id, so this comparison says nothing about order; the list and query cases check
    // that through their results.
    QMap<QString, QVariantMap> actual;
    for (const Document &doc : test::runTask(store->list(departments())))
        actual.insert(doc.id, doc.data);
    EXPECT_EQ(actual, expected);
    // The sub-collection below "a" is never touched by writes to "a".
    EXPECT_TRUE(test::runTask(store->exists(projectOfA())));
}

// ValuesIn() makes one test per row of kCases, so a new row is picked up without any change here.
INSTANTIATE_TEST_SUITE_P(Store, StoreSemantics, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SemanticsCase> &info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Server, StoreSemantics, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SemanticsCase> &info) { return std::string(info.param.name); });

class StorePaths : public test::StoreTest {};

// The unary plus turns each lambda into a function pointer. Without it the four lambdas would have
// four unrelated types, and the braced list could not be deduced for the loop.
TEST_F(StorePaths, EmptyPathsAreRefused)
{
    // Default-constructed paths name nothing; every operation refuses them.
    for (auto run : {+[](std::shared_ptr<DocumentStore> s) -> QCoro::Task<> { co_await s->replace({}, {}); },
                     +[](std::shared_ptr<DocumentStore> s) -> QCoro::Task<> { (void)co_await s->read({}); },
                     +[](std::shared_ptr<DocumentStore> s) -> QCoro::Task<> { (void)co_await s->add({}, {}); },
                     +[](std::shared_ptr<DocumentStore> s) -> QCoro::Task<> { (void)co_await s->list({}); }}) {
        try {
            test::runTask(run(store));
            // Reached only if the call did not throw. It records a failure without leaving the
            // loop, so the remaining operations are still tried.
            ADD_FAILURE() << "an empty path was accepted";
        } catch (const PlatformError &e) {
            // The kind matters too: an empty path must be reported as Invalid, not as a document
            // that was not found.
            EXPECT_EQ(e.kind(), PlatformError::Kind::Invalid);
        }
    }
}

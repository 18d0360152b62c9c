/*
 * Checks listUserProjects on the embedded store in two ways: by its answer and by its query plan.
 * The first test stores matching documents beside near misses through put and compares paths, so
 * an unwanted row shows up as an extra path. The second asks SQLite how it would run
 * kSelectUserProjects, since a right answer alone would not reveal a full table scan.
 */
#include "store_test_fixture.h"

#include "store/sqlite_statement.h"
#include "values/paths.h"

#include <sqlite3.h>

using namespace velmo;

namespace {

QVariantMap titled(const char *title) { return {{QStringLiteral("title"), QString::fromUtf8(title)}}; }

// Keeps the order of the result, so comparing with a literal list checks the sorting as well as
// the contents.
QStringList pathsOf(const LocatedDocumentList &found)
{
    QStringList out;
    for (const LocatedDocument &doc : found)
        out.append(doc.path.toString());
    return out;
}

} // namespace

class StoreUserProjects : public test::StoreTest {
protected:
    void put(const DocumentPath &path, const char *title) { test::runTask(store->replace(path, titled(title))); }
};

TEST_F(StoreUserProjects, ListsEveryDepartmentsProjectsOfOneUserOnly)
{
    const QString me = QStringLiteral("me");
    put(paths::department(me, QStringLiteral("d1")), "Design");
    // p2 goes in before p1, so insertion order differs from the expected path order.
    put(paths::project(me, QStringLiteral("d1"), QStringLiteral("p2")), "Two");
    put(paths::project(me, QStringLiteral("d1"), QStringLiteral("p1")), "One");
    // A copy under the creator's department id, with no department document of that id here.
    put(paths::project(me, QStringLiteral("theirs"), QStringLiteral("p9")), "Shared");
    // Near misses: another user, a uid that shares the prefix, other collections,
    // a deeper "projects" collection and one that differs only in case.
    put(paths::project(QStringLiteral("other"), QStringLiteral("d1"), QStringLiteral("p5")), "Not mine");
    put(paths::project(QStringLiteral("me2"), QStringLiteral("d1"), QStringLiteral("p6")), "Not mine either");
    put(paths::tasks(me, QStringLiteral("d1"), QStringLiteral("p1")).document(QStringLiteral("t1")), "A task");
    put(paths::tasks(me, QStringLiteral("d1"), QStringLiteral("p1"))
            .document(QStringLiteral("t1"))
            .collection(QStringLiteral("projects"))
            .document(QStringLiteral("deep")),
        "Too deep");
    put(paths::department(me, QStringLiteral("d1")).collection(QStringLiteral("Projects")).document(QStringLiteral("px")),
        "Wrong case");

    const LocatedDocumentList found = test::runTask(store->listUserProjects(me));
    EXPECT_EQ(pathsOf(found), (QStringList{QStringLiteral("users/me/departments/d1/projects/p1"),
                                           QStringLiteral("users/me/departments/d1/projects/p2"),
                                           QStringLiteral("users/me/departments/theirs/projects/p9")}));
    ASSERT_EQ(found.size(), 3);
    // Segments count from 0 (users, me, departments, theirs), so index 3 is the department id.
    EXPECT_EQ(found.at(2).path.segments().at(3), QStringLiteral("theirs"));
    EXPECT_EQ(found.at(2).document.id, QStringLiteral("p9"));
    EXPECT_TRUE(found.at(2).document.exists);
    EXPECT_EQ(found.at(2).document.value(QStringLiteral("title")).toString(), QStringLiteral("Shared"));

    // A user without projects gives an empty list, while an id holding a slash is refused with an
    // exception.
    EXPECT_TRUE(test::runTask(store->listUserProjects(QStringLiteral("nobody"))).isEmpty());
    EXPECT_THROW(test::runTask(store->listUserProjects(QStringLiteral("a/b"))), PlatformError);
}

TEST_F(StoreUserProjects, IsAnsweredFromTheProjectsIndex)
{
    // EXPLAIN QUERY PLAN describes the select without running it, so nothing is bound and no
    // documents are needed.
    auto plan = [](sqlite3 *db) {
        sqlite3_stmt *statement = nullptr;
        const QByteArray sql = QByteArray("EXPLAIN QUERY PLAN ") + SqliteDocumentStore::kSelectUserProjects;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr), SQLITE_OK);
        QStringList details;
        // Column 3 of a plan row is its readable detail; the rows are joined because a plan can
        // have several steps.
        while (sqlite3_step(statement) == SQLITE_ROW)
            details.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 3))));
        sqlite3_finalize(statement);
        return details.join(QLatin1Char('\n'));
    };
    const QString details = test::runTask(harness.database->run(plan));
    // SEARCH means SQLite seeks within the index; a SCAN would visit every entry and fail here.
    EXPECT_TRUE(details.contains(QStringLiteral("SEARCH documents USING INDEX documents_user_projects")))
        << details.toStdString();
}

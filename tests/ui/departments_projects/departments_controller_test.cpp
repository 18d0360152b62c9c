/*
 * Runs the department controllers without a screen and compares what they publish with what the
 * store holds. Tests seed documents, run a controller's task to its end with runTask, then read
 * the observable state, the stored documents and the last snack bar. The list of departments lives
 * in profile, while departments searches it, adds to it and reads single documents, so a search or
 * a check of the list needs profile's load to have run first.
 */
#include "services/snack_bars.h"
#include "support/departments_fixture.h"
#include "support/desktop_services.h"

using namespace velmo;
using velmo::test::runTask;

namespace {

// A missing title comes out as "<null>", so that an expectation can tell a department without a
// title from one whose title is empty text.
QStringList titlesOf(const QList<Department> &list)
{
    QStringList out;
    for (const Department &d : list)
        out.append(d.title.value_or(QStringLiteral("<null>")));
    return out;
}

class DepartmentsController : public test::DepartmentsFixture {};

} // namespace

TEST_F(DepartmentsController, LoadsOldestFirst)
{
    // Seeded as 2, 1, 3: a list left in seeding order would read Second, First, Third and fail the
    // comparison.
    seedDepartment(QStringLiteral("Second"), 2);
    seedDepartment(QStringLiteral("First"), 1);
    seedDepartment(QStringLiteral("Third"), 3);
    runTask(profile->getDepartments());
    EXPECT_FALSE(profile->departmentsLoading()());
    EXPECT_EQ(titlesOf(profile->departments()()), test::strings({"First", "Second", "Third"}));
}

TEST_F(DepartmentsController, FailedLoadStopsTheBusyIndicatorAndTheNextLoadTriesAgain)
{
    seedDepartment(QStringLiteral("Kept away"), 1);
    // Kept before the user is cleared, because the second load needs the same id to find the
    // seeded document again.
    const QString uid = profile->profileUid()();
    profile->pointAtUser(QString()); // no user: the read cannot be made
    runTask(profile->getDepartments());
    EXPECT_FALSE(profile->departmentsLoading()());
    // The store does hold a department here, so the empty list comes from the failed read and not
    // from an empty collection.
    EXPECT_TRUE(profile->departments().isEmpty());
    EXPECT_EQ(test::snackBars().last().message, QStringLiteral("Something went wrong, Please try again"));
    // Opening the screen again loads again.
    profile->pointAtUser(uid);
    runTask(profile->getDepartments());
    EXPECT_EQ(titlesOf(profile->departments()()), test::strings({"Kept away"}));
}

TEST_F(DepartmentsController, AStoredIdThatIsEmptyOrNotTextGivesWayToTheDocumentsOwn)
{
    seedDepartment({{QStringLiteral("title"), QStringLiteral("Empty id")},
                    {QStringLiteral("departmentId"), QString()},
                    {QStringLiteral("createdAt"), at(1)}});
    // A QVariant holding 7 converts to the text "7" if asked, so the id has to be checked for its
    // type and not just converted.
    seedDepartment({{QStringLiteral("title"), QStringLiteral("Number id")},
                    {QStringLiteral("departmentId"), 7},
                    {QStringLiteral("createdAt"), at(2)}});
    runTask(profile->getDepartments());
    ASSERT_EQ(profile->departments().size(), 2);
    // The same collection is read past the controller, to learn which ids the documents really
    // have.
    const DocumentList docs = runTask(store()->list(paths::departments(profile->profileUid()())));
    QStringList storedIds;
    for (const Document &doc : docs)
        storedIds.append(doc.id);
    for (const Department &d : profile->departments()) {
        // Asserted and not just expected, since the next line dereferences the optional.
        ASSERT_TRUE(d.departmentId.has_value());
        EXPECT_TRUE(storedIds.contains(*d.departmentId)) << d.departmentId->toStdString();
    }
}

TEST_F(DepartmentsController, DamagedDocumentsLoadWithEmptyFields)
{
    // Both values have the wrong type for their key. They are to read as absent, just like the
    // keys that the second document lacks altogether.
    seedDepartment({{QStringLiteral("title"), 42},
                    {QStringLiteral("iconCode"), QStringLiteral("not a number")},
                    {QStringLiteral("createdAt"), at(1)}});
    seedDepartment({{QStringLiteral("createdAt"), at(2)}});
    runTask(profile->getDepartments());
    // Damage costs a document its fields but not its place in the list, so both still count.
    ASSERT_EQ(profile->departments().size(), 2);
    for (const Department &d : profile->departments()) {
        EXPECT_FALSE(d.title.has_value());
        EXPECT_FALSE(d.iconCode.has_value());
    }
}

// One typed text and the titles it should leave, in the order of the loaded list; "<null>" stands
// for the department without a title.
struct SearchCase {
    const char *text;
    std::vector<const char *> expected;
};

class DepartmentSearch : public test::DepartmentsFixture, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(DepartmentSearch, CaseInsensitiveSubstringInListedOrder)
{
    seedDepartment(QStringLiteral("Engineering"), 1);
    seedDepartment(QStringLiteral("Sales"), 2);
    seedDepartment(QStringLiteral("Reengineering"), 3);
    // Has no title to match, so a text such as "eng" drops it, while the empty text keeps it as
    // the fourth entry.
    seedDepartment({{QStringLiteral("createdAt"), at(4)}}); // no title at all
    runTask(profile->getDepartments());
    // The text is set first and the filter run second: getSearchedDepartments takes no argument
    // and works from the text already held.
    departments->searchDepartments(QString::fromUtf8(GetParam().text));
    departments->getSearchedDepartments();
    EXPECT_EQ(titlesOf(departments->searchedDepartments()()), test::strings(GetParam().expected));
}

// "ENG" and "eng" must give the same two titles. "reENG" leaves out Engineering, where nothing
// precedes the "Eng", and "les" is found at the end of Sales, so a match may start anywhere in the
// title.
INSTANTIATE_TEST_SUITE_P(
    Texts, DepartmentSearch,
    ::testing::Values(SearchCase{"ENG", {"Engineering", "Reengineering"}},
                      SearchCase{"eng", {"Engineering", "Reengineering"}},
                      SearchCase{"reENG", {"Reengineering"}}, SearchCase{"les", {"Sales"}},
                      SearchCase{"xyz", {}}, SearchCase{"", {"Engineering", "Sales", "Reengineering", "<null>"}}));

TEST_F(DepartmentsController, NewDepartmentWritesItsIdAndIsListedLast)
{
    seedDepartment(QStringLiteral("Older"), 1);
    runTask(profile->getDepartments());
    // A counter and not a flag, so that a callback run twice would fail as well.
    int closed = 0;
    const QDateTime created = at(10);
    // The title is two blanks, which is accepted and later read back from the store unchanged,
    // without trimming.
    runTask(departments->newDepartment(created, QStringLiteral("  "), uid, [&closed] { ++closed; }));

    EXPECT_EQ(closed, 1);
    // No second load has run since the creation, so the new entry was added to profile's list by
    // newDepartment itself.
    ASSERT_EQ(profile->departments().size(), 2);
    const Department added = profile->departments().at(1);
    // The id builds the path of the read below, so the test stops here if it is missing or empty.
    ASSERT_TRUE(added.departmentId && !added.departmentId->isEmpty());
    const Document stored = runTask(store()->read(paths::department(uid, *added.departmentId)));
    EXPECT_EQ(stored.value(QStringLiteral("departmentId")).toString(), *added.departmentId);
    EXPECT_EQ(stored.value(QStringLiteral("title")).toString(), QStringLiteral("  "));
    // No icon was chosen before the creation, so the default code is the one written.
    EXPECT_EQ(stored.value(QStringLiteral("iconCode")).toLongLong(), 57763);
    EXPECT_EQ(stored.value(QStringLiteral("createdAt")).toDateTime(), created);
    EXPECT_TRUE(test::snackBars().last().success);
    EXPECT_EQ(test::snackBars().last().message, QStringLiteral("Department created successfully"));
}

TEST_F(DepartmentsController, FailedCreationKeepsThePopupOpen)
{
    int closed = 0;
    // The empty user id makes the write fail. The callback is what closes the popup, so it must
    // not run, and the typed title is not lost.
    runTask(departments->newDepartment(at(1), QStringLiteral("Lab"), QString(), [&closed] { ++closed; }));
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(profile->departments().isEmpty());
    EXPECT_FALSE(test::snackBars().last().success);
    EXPECT_EQ(test::snackBars().last().message, QStringLiteral("Something went wrong, Please try again"));
}

// A department the user's tree does not hold is the creator's department of a
// project shared with the user: it reads as "Shared with me", under its own id.
TEST_F(DepartmentsController, DepartmentInfoReadsOneDocumentAndNamesAMissingOneSharedWithMe)
{
    const QString id = seedDepartment(QStringLiteral("Lab"), 1);
    runTask(departments->getDepartmentInfo(uid, id));
    EXPECT_EQ(departments->currentDepartment()().title, QStringLiteral("Lab"));
    // Nothing is stored under this id, so the title is the substitute and the id is the one asked
    // for, not one left over from Lab.
    runTask(departments->getDepartmentInfo(uid, QStringLiteral("missing")));
    EXPECT_EQ(departments->currentDepartment()().title, QStringLiteral("Shared with me"));
    EXPECT_EQ(departments->currentDepartment()().departmentId, QStringLiteral("missing"));
}

// A department or project document whose stored id key is missing, empty or not
// text still opens: by its document's own id.

#include "departments/department_box.h"
#include "kit/grid_area.h"
#include "projects/project_box.h"
#include "support/departments_fixture.h"

#include <QLabel>
#include <QTest>

using namespace velmo;
using velmo::test::runTask;
using velmo::test::waitUntil;

namespace {

// One way in which a stored id can be unusable; the name becomes the last part of the test's name.
struct DamagedIdCase {
    const char *name;
    // The stored id key; invalid: none at all.
    QVariant storedId;
};

// QVariant() is invalid, so the key is left out. A QVariant made from QString() is valid, so that
// case stores the key with empty text. The number and the list store a value of the wrong type.
const auto kDamagedIds = ::testing::Values(DamagedIdCase{"missing", QVariant()},
                                           DamagedIdCase{"empty", QString()},
                                           DamagedIdCase{"number", 42},
                                           DamagedIdCase{"list", QVariantList{QStringLiteral("x")}});

class OpenByDocumentId : public test::ScreenFixture, public ::testing::WithParamInterface<DamagedIdCase> {
protected:
    // Takes the data by value and returns the changed copy, adding the id key unless the case is
    // the one without it. The key is a parameter because departments and projects name theirs
    // differently.
    static QVariantMap withId(QVariantMap data, const QString &key)
    {
        if (GetParam().storedId.isValid())
            data.insert(key, GetParam().storedId);
        return data;
    }
};

TEST_P(OpenByDocumentId, DepartmentTileOpensItsDocument)
{
    // The id returned is that of the document itself, which is what the tile has to pass on in
    // each of the four cases.
    const QString id = seedDepartment(withId({{QStringLiteral("title"), QStringLiteral("Lab")},
                                              {QStringLiteral("iconCode"), qint64(57763)},
                                              {QStringLiteral("createdAt"), at(1)}},
                                             QStringLiteral("departmentId")));
    // The label shows the id handed to the projects route, so an empty id or "42" would be visible
    // in the comparison below.
    Navigator::instance().registerRoute(routes::projects, [](const QVariantMap &args) -> QWidget * {
        return new QLabel(args.value(QStringLiteral("departmentId")).toString());
    });
    auto *page = open<DepartmentsGrid>(routes::departments);
    // Waits for the tile's data and not for the loading flag, which is also false before the load
    // has begun.
    ASSERT_TRUE(waitUntil([&] { return page->shownDepartments().size() == 1; }));
    settle();
    auto *tile = qobject_cast<DepartmentBox *>(page->grid()->visibleTile(0, 0));
    ASSERT_NE(tile, nullptr);
    QTest::mouseClick(tile, Qt::LeftButton);
    auto *opened = qobject_cast<QLabel *>(Navigator::instance().currentPage());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->text(), id);
}

TEST_P(OpenByDocumentId, ProjectTileOpensItsDocument)
{
    // The department gets a plain seed, so the project's id is the one damaged value here.
    const QString departmentId = seedDepartment(QStringLiteral("Lab"), 0);
    // Added through the store directly, so that withId decides whether the key is there at all;
    // add gives back the document's own id.
    const QString id = runTask(store()->add(paths::projects(uid, departmentId),
                                            withId({{QStringLiteral("title"), QStringLiteral("Lens")},
                                                    {QStringLiteral("category"), QStringLiteral("Optics")},
                                                    {QStringLiteral("lastOpened"), at(1)}},
                                                   QStringLiteral("projectId"))));
    auto *page = open<ProjectsGrid>(routes::projects, {{QStringLiteral("departmentId"), departmentId}});
    // The loading flag alone is not enough, as it is also false before the load starts; a
    // non-empty list shows that the load delivered.
    ASSERT_TRUE(waitUntil([&] { return !profile->projectsLoading()() && !profile->departmentProjects().isEmpty(); }));
    settle();
    auto *tile = qobject_cast<ProjectBox *>(page->grid()->visibleTile(0, 0));
    ASSERT_NE(tile, nullptr);
    QTest::mouseClick(tile, Qt::LeftButton);
    // The dashboard opens on the project's own document.
    const auto projects = ServiceLocator::instance().find<ProjectController>();
    // The click needs the controller to get to the dashboard, so it has to be registered by now.
    ASSERT_NE(projects, nullptr);
    // Compared with the id that add returned. A tile passing on the stored value would leave
    // another id here and the wait would run out.
    EXPECT_TRUE(waitUntil([&] { return projects->projectId()() == id; }));
    EXPECT_EQ(Navigator::instance().currentRoute(), routes::dashboard);
}

// The generator makes names such as "missing" part of the test names, so they must be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(StoredIds, OpenByDocumentId, kDamagedIds,
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

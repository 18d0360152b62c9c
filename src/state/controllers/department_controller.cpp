/*
 * Keeps the open department, the department search and the creation of departments. The list
 * itself belongs to ProfileController: searches filter its departments, and newDepartment appends
 * to it. Store reads and writes run as coroutines that update the observable fields when they
 * finish, while applyChange brings in changes made elsewhere.
 */
#include "controllers/department_controller.h"

#include "controllers/change_place.h"

#include "controllers/profile_controller.h"
#include "controllers/shared_projects_controller.h"
#include "controllers/title_search.h"
#include "services/snack_bars.h"
#include "state/platform.h"
#include "state/service_locator.h"
#include "values/paths.h"

#include <exception>

namespace velmo {

using namespace Qt::StringLiterals;

DepartmentController::DepartmentController() = default;

void DepartmentController::openDepartment(Department department)
{
    m_currentDepartment = std::move(department);
    notifyObservers();
}

void DepartmentController::selectDepartmentIcon(int iconCode)
{
    m_departmentIconCode = iconCode;
    notifyObservers();
}

void DepartmentController::searchDepartments(QString text)
{
    if (!text.isEmpty()) {
        m_departmentSearchText = std::move(text);
        getSearchedDepartments();
    } else {
        // Clearing the text does not touch the earlier matches, so searchedDepartments means
        // something only while the search text is not empty.
        m_departmentSearchText = QString();
    }
    notifyObservers();
}

// ----- department operations -----

void DepartmentController::getSearchedDepartments()
{
    // Without a registered profile the list stays empty, which replaces earlier matches too.
    QList<Department> found;
    if (auto profile = find<ProfileController>()) {
        const QString needle = m_departmentSearchText().toLower();
        for (const Department &d : profile->departments()) {
            if (titleMatches(d.title, needle))
                found.append(d);
        }
    }
    m_searchedDepartments.set(std::move(found));
}

QCoro::Task<> DepartmentController::newDepartment(QDateTime createdAt, QString title, QString uid,
                                                  std::function<void()> onCreated)
{
    auto self = shared_from_this();
    Department record;
    // The store hands out the id when the document is added, so the first write goes out with an
    // empty one and the id follows in a second write.
    record.departmentId = QString();
    record.title = title;
    record.iconCode = m_departmentIconCode();
    record.createdAt = createdAt;
    try {
        auto store = platform().store;
        const QString id = co_await store->add(paths::departments(uid), record.toJson());
        record.departmentId = id;
        // The profile's list and onCreated come before the second write, so the new department
        // shows and the popup closes without waiting for it.
        if (auto profile = find<ProfileController>()) {
            profile->addCreatedDepartment(record);
        }
        if (onCreated)
            onCreated();
        const QVariantMap idKey{{u"departmentId"_s, id}};
        co_await store->update(paths::department(uid, id), idKey);
        showSuccessSnackBar(u"Department created successfully"_s);
    } catch (const std::exception &) {
        showErrorSnackBar(kSomethingWentWrong);
    }
}

QCoro::Task<> DepartmentController::getDepartmentInfo(QString uid, QString departmentId)
{
    auto self = shared_from_this();
    try {
        auto store = platform().store;
        const Document doc = co_await store->read(paths::department(uid, departmentId));
        if (doc.exists) {
            m_currentDepartment = Department::fromSnap(doc);
        } else {
            // A project shared with this user lies under its creator's department,
            // which this user's tree does not hold.
            Department shared;
            // Only the id and the fixed title are set; the other fields keep their defaults, as
            // there is no document to take them from.
            shared.departmentId = departmentId;
            shared.title = SharedProjectsController::kTitle;
            m_currentDepartment = shared;
        }
        notifyObservers();
    } catch (const std::exception &) {
        // Reported nowhere: the heading keeps the department shown before.
    }
}

void DepartmentController::applyChange(const ChangeEvent &event)
{
    const ChangePlace place = ChangePlace::of(event.path);
    if (place.level != ChangePlace::Level::Department)
        return;
    // Only a written document can replace the heading; other kinds of change leave the open
    // department as it was.
    if (event.kind == ChangeEvent::Kind::Written
        && m_currentDepartment().departmentId.value_or(QString()) == place.departmentId) {
        Department department = Department::fromSnap(event.document);
        // A document can arrive before newDepartment has written its id back. The path carries the
        // same id, so it fills the gap and later changes still match the open department.
        if (!department.departmentId || department.departmentId->isEmpty())
            department.departmentId = place.departmentId;
        m_currentDepartment = department;
    }
    // Runs for a change to any department, not just the open one, since a new title can enter or
    // leave the matches.
    if (!m_departmentSearchText().isEmpty())
        getSearchedDepartments();
    notifyObservers();
}

} // namespace velmo

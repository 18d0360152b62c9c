/*
 * Loads the profile's departments and the projects of one department, and records which project
 * was opened last. Both loads raise a loading flag and clear their list before the query, so the
 * list is empty while reading and after a failure. The queries sort ascending by the same fields
 * that applyChange orders its upserts by. The category choices are rebuilt from the projects each
 * time these are loaded.
 */
#include "controllers/profile_controller.h"

#include "services/snack_bars.h"
#include "state/platform.h"
#include "values/paths.h"

#include <exception>

namespace velmo {

using namespace Qt::StringLiterals;

QCoro::Task<> ProfileController::getDepartments()
{
    // Held in the coroutine frame, this keeps the controller alive while the query is awaited; the
    // lines after the await write to its members.
    auto self = shared_from_this();
    m_departmentsLoading = true;
    m_departments.clear();
    try {
        auto store = platform().store;
        const DocumentList docs
            = co_await store->query(paths::departments(m_profileUid()), u"createdAt"_s, SortOrder::Ascending);
        QList<Department> read;
        read.reserve(docs.size());
        for (const Document &doc : docs)
            read.append(Department::fromSnap(doc));
        m_departments.set(std::move(read));
        m_departmentsLoading = false;
    } catch (const std::exception &) {
        // Opening the screen again loads again.
        m_departmentsLoading = false;
        showErrorSnackBar(kSomethingWentWrong);
    }
}

// Distinct categories come first, in list order, followed by the entry for creating one and the
// two fixed categories unless a project already brought them in. Projects with categories A, B, A
// give A, B, kCreateNewCategory, k3dDesign, kOpticalDesign; if B is k3dDesign, it keeps its second
// place and is not added again.
QList<QString> ProfileController::categoryChoicesFor(const QList<Project> &projects)
{
    QList<QString> choices;
    for (const Project &p : projects) {
        // A project stored without a category has nothing to offer.
        if (p.category && !p.category->isEmpty() && !choices.contains(*p.category))
            choices.append(*p.category);
    }
    choices.append(kCreateNewCategory);
    if (!choices.contains(k3dDesign))
        choices.append(k3dDesign);
    if (!choices.contains(kOpticalDesign))
        choices.append(kOpticalDesign);
    return choices;
}

QCoro::Task<> ProfileController::getDepartmentProjects(QString departmentId)
{
    auto self = shared_from_this();
    m_projectsLoading = true;
    // Set before the query starts, since applyChange compares against it to decide whether a
    // project change belongs to this list.
    m_projectsDepartment = departmentId;
    m_departmentProjects.clear();
    m_categoryChoices.clear();
    try {
        auto store = platform().store;
        const DocumentList docs = co_await store->query(paths::projects(m_profileUid(), departmentId),
                                                        u"lastOpened"_s, SortOrder::Ascending);
        QList<Project> read;
        read.reserve(docs.size());
        for (const Document &doc : docs)
            read.append(Project::fromSnap(doc));
        // Passed as a copy, not moved, because the category choices are still computed from it
        // below.
        m_departmentProjects.set(read);
        m_projectsLoading = false;
        m_categoryChoices.set(categoryChoicesFor(read));
    } catch (const std::exception &) {
        // Opening the screen again loads again.
        m_projectsLoading = false;
        showErrorSnackBar(kSomethingWentWrong);
    }
}

QCoro::Task<> ProfileController::updateLastOpenedProject(QString projectId, QString departmentId)
{
    auto self = shared_from_this();
    // The local user changes and observers hear of it before the write, so a failed write leaves
    // the new values showing. The department id is kept under lastOpenedDocumentId, here and in
    // the store.
    m_currentUser.modify([&](User &u) {
        u.lastOpenedProjectId = projectId;
        u.lastOpenedDocumentId = departmentId;
    });
    notifyObservers();
    try {
        auto store = platform().store;
        const QVariantMap keys{{u"lastOpenedProjectId"_s, projectId}, {u"lastOpenedDocumentId"_s, departmentId}};
        co_await store->update(paths::user(m_profileUid()), keys);
    } catch (const std::exception &) {
        // Reported nowhere.
    }
}

} // namespace velmo

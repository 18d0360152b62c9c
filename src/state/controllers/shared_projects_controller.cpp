/*
 * Loads the project copies in a user's tree that lie under departments the user does not hold, and
 * keeps that list current as change events come in. A load sets the uid, the ids of the
 * departments held and the sorted list. Later changes are judged against that same uid and set, so
 * they have no effect before a load has named a user. Loading and updating share one comparison,
 * which keeps single inserts in line with the sorted result.
 */
#include "controllers/shared_projects_controller.h"

#include "controllers/change_place.h"
#include "controllers/ordered_upsert.h"
#include "models/field_reader.h"
#include "state/platform.h"
#include "store/value_order.h"
#include "values/paths.h"

#include <QSet>

#include <algorithm>
#include <exception>

namespace velmo {

using namespace Qt::StringLiterals;

const QString SharedProjectsController::kTitle = u"Shared with me"_s;

namespace {

// A strict less-than, as std::stable_sort requires: copies with equal values keep the order in
// which the store returned them.
bool openedBefore(const SharedProject &a, const SharedProject &b)
{
    return compareValues(fields::toVariant(a.project.lastOpened), fields::toVariant(b.project.lastOpened)) < 0;
}

} // namespace

SharedProjectsController::SharedProjectsController() = default;

QCoro::Task<> SharedProjectsController::getSharedProjects(QString uid)
{
    // The coroutine frame owns this pointer, so the controller outlives the awaits below even if
    // its other owners let go. The object must therefore already be held by a shared_ptr.
    auto self = shared_from_this();
    m_sharedLoading = true;
    m_sharedProjects.clear();
    m_uid = uid;
    QList<SharedProject> shared;
    try {
        auto store = platform().store;
        // Both reads side by side.
        QCoro::Task<LocatedDocumentList> projectsRead = store->listUserProjects(uid);
        QCoro::Task<DocumentList> departmentsRead = store->list(paths::departments(uid));
        const LocatedDocumentList projects = co_await std::move(projectsRead);
        const DocumentList departments = co_await std::move(departmentsRead);
        QSet<QString> own;
        for (const Document &doc : departments)
            own.insert(doc.id);
        m_ownDepartments = own;
        for (const LocatedDocument &found : projects) {
            // For users/u1/departments/d7/projects/p2 the six segments put "d7" at index 3. A path
            // of another depth is skipped.
            const QStringList &segments = found.path.segments();
            // users/{uid}/departments/{departmentId}/projects/{projectId}
            if (segments.size() != 6 || own.contains(segments.at(3)))
                continue;
            Project project = Project::fromSnap(found.document);
            // applyChange finds entries by project id, so a copy stored without one takes its
            // document's id.
            if (project.projectId.value_or(QString()).isEmpty())
                project.projectId = found.document.id;
            shared.append(SharedProject{segments.at(3), std::move(project)});
        }
        std::stable_sort(shared.begin(), shared.end(), openedBefore);
    } catch (const std::exception &) {
        shared.clear(); // Reported nowhere: the tile stays hidden.
    }
    // The list is set before the flag falls, so whoever reacts to the end of loading finds the
    // final list, empty after a failure.
    m_sharedProjects.set(std::move(shared));
    m_sharedLoading = false;
}

void SharedProjectsController::applyChange(const ChangeEvent &event)
{
    const ChangePlace place = ChangePlace::of(event.path);
    if (m_uid.isEmpty() || place.uid != m_uid || m_sharedLoading())
        return;
    const bool removed = event.kind == ChangeEvent::Kind::Removed;
    if (place.level == ChangePlace::Level::Department) {
        if (removed) {
            m_ownDepartments.remove(place.departmentId);
        } else {
            m_ownDepartments.insert(place.departmentId);
            // Once the user holds the department, the copies under it no longer count as shared.
            m_sharedProjects.removeIf(
                [&](const SharedProject &p) { return p.departmentId == place.departmentId; });
        }
        return;
    }
    if (place.level != ChangePlace::Level::Project)
        return;
    QList<SharedProject> next = m_sharedProjects();
    // Stays -1 when the list has no such copy. Both ids must match, since the department is part
    // of a copy's place.
    qsizetype index = -1;
    for (qsizetype i = 0; i < next.size(); ++i) {
        if (next.at(i).departmentId == place.departmentId
            && next.at(i).project.projectId.value_or(QString()) == place.projectId) {
            index = i;
            break;
        }
    }
    if (removed || m_ownDepartments.contains(place.departmentId)) {
        if (index >= 0)
            m_sharedProjects.removeAt(index);
        return;
    }
    SharedProject shared{place.departmentId, Project::fromSnap(event.document)};
    if (shared.project.projectId.value_or(QString()).isEmpty())
        shared.project.projectId = place.projectId;
    if (upsertInOrder(next, index, shared, openedBefore))
        m_sharedProjects.set(std::move(next));
}

} // namespace velmo

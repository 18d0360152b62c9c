/*
 * Applies one document change to the profile's current user, its department list or its open
 * project list, so none of them has to be loaded again. The event's path says which of the three
 * is meant. Added and changed entries go into a copy of the list through upsertInOrder, with the
 * orders declared here, and the copy is published when that call reports a change. Project changes
 * also refresh the category choices, which are derived from the same list.
 */
#include "controllers/profile_controller.h"

#include "controllers/change_place.h"
#include "controllers/ordered_upsert.h"
#include "models/field_reader.h"
#include "store/value_order.h"

namespace velmo {

namespace {

// The orders the lists are read in: departments by creation, projects by last opening.
bool createdBefore(const Department &a, const Department &b)
{
    // The strict comparison puts neither of two equal dates before the other.
    return compareValues(fields::toVariant(a.createdAt), fields::toVariant(b.createdAt)) < 0;
}

bool openedBefore(const Project &a, const Project &b)
{
    return compareValues(fields::toVariant(a.lastOpened), fields::toVariant(b.lastOpened)) < 0;
}

// Returns the first row whose id matches, or -1. The id field comes in as a member pointer, so
// departments and projects share one search; an entry without an id compares as empty text.
template<typename T>
qsizetype indexOfId(const QList<T> &list, std::optional<QString> T::*idField, const QString &id)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if ((list.at(i).*idField).value_or(QString()) == id)
            return i;
    }
    return -1;
}

} // namespace

void ProfileController::applyChange(const ChangeEvent &event)
{
    const ChangePlace place = ChangePlace::of(event.path);
    // Without the second test, an empty profile uid would match a path whose uid is empty too.
    if (place.uid != m_profileUid() || m_profileUid().isEmpty())
        return;
    const bool removed = event.kind == ChangeEvent::Kind::Removed;
    switch (place.level) {
    case ChangePlace::Level::User:
        // A removed user document leaves the current user as it was.
        if (!removed)
            m_currentUser = User::fromDoc(event.document);
        break;
    case ChangePlace::Level::Department: {
        const qsizetype index = indexOfId(m_departments(), &Department::departmentId, place.departmentId);
        if (removed) {
            if (index >= 0)
                m_departments.removeAt(index);
            break;
        }
        Department department = Department::fromSnap(event.document);
        // A document may lack its own id field. The id from the path fills the gap, so that the
        // next change to this department finds its row instead of adding a second one.
        if (!department.departmentId || department.departmentId->isEmpty())
            department.departmentId = place.departmentId;
        QList<Department> next = m_departments();
        if (upsertInOrder(next, index, department, createdBefore))
            m_departments.set(std::move(next));
        break;
    }
    case ChangePlace::Level::Project: {
        // The list holds the projects of one department, the one last asked for in
        // getDepartmentProjects. While that load runs the change is dropped, not held back.
        if (place.departmentId != m_projectsDepartment || m_projectsLoading())
            break;
        const qsizetype index = indexOfId(m_departmentProjects(), &Project::projectId, place.projectId);
        QList<Project> next = m_departmentProjects();
        if (removed) {
            // Removing a project that is not listed publishes nothing, neither the list nor the
            // choices.
            if (index < 0)
                break;
            next.removeAt(index);
        } else {
            Project project = Project::fromSnap(event.document);
            if (!project.projectId || project.projectId->isEmpty())
                project.projectId = place.projectId;
            if (!upsertInOrder(next, index, project, openedBefore))
                break;
        }
        // The choices must be computed first, because the next line moves the list away.
        m_categoryChoices.set(categoryChoicesFor(next));
        m_departmentProjects.set(std::move(next));
        break;
    }
    case ChangePlace::Level::ProjectItem:
    case ChangePlace::Level::Other:
        break;
    }
}

} // namespace velmo

/*
 * Applies one document change to the open project: its own document, one task or one member entry.
 * Changes outside the open project are dropped, and the rest are sorted by the level and
 * collection in their path. While a list is loading, its changes are queued, and applyHeldChanges
 * replays them in arrival order once that list's load counter is back at 0. A change equal to what
 * is already shown leaves tasks and members untouched.
 */
#include "controllers/project_controller.h"

#include "controllers/change_place.h"
#include "models/field_reader.h"

#include <utility>

namespace velmo {

using namespace Qt::StringLiterals;

namespace {

// Where the task with this id is: its list and place, or no list.
struct TaskSpot {
    TaskStatus status = TaskStatus::Todo;
    qsizetype index = -1;
};

} // namespace

void ProjectController::applyChange(const ChangeEvent &event)
{
    const ChangePlace place = ChangePlace::of(event.path);
    if (!place.inProject(m_ownerUid(), m_departmentId(), m_projectId()))
        return;
    if (place.level == ChangePlace::Level::Project) {
        if (event.kind == ChangeEvent::Kind::Removed)
            return;
        m_currentProject = Project::fromSnap(event.document);
        notifyObservers();
        return;
    }
    if (place.collection == "tasks"_L1) {
        if (m_taskListLoads > 0)
            m_heldTaskChanges.append(event);
        else
            applyTaskChange(event);
    } else if (place.collection == "members"_L1) {
        if (m_memberLoads > 0)
            m_heldMemberChanges.append(event);
        else
            applyMemberChange(event);
    }
}

// Each queue waits for its own counter, so a finished member load does not release task changes
// while tasks still load. std::exchange empties the queue before the loop, so an event is replayed
// once, and one queued during the replay lands in the fresh queue, not in the list being walked.
void ProjectController::applyHeldChanges()
{
    if (m_taskListLoads == 0) {
        for (const ChangeEvent &event : std::exchange(m_heldTaskChanges, {}))
            applyTaskChange(event);
    }
    if (m_memberLoads == 0) {
        for (const ChangeEvent &event : std::exchange(m_heldMemberChanges, {}))
            applyMemberChange(event);
    }
}

// Finds the task by the document's id across the three lists, then compares its list with the
// status in the document. A to-do task arriving as in progress leaves the first list and goes to
// the end of the second; one arriving with the same status but another title is replaced in its
// row.
void ProjectController::applyTaskChange(const ChangeEvent &event)
{
    const QString taskID = event.path.id();
    std::optional<TaskSpot> found;
    for (TaskStatus status : {TaskStatus::Todo, TaskStatus::InProgress, TaskStatus::Completed}) {
        const QList<Task> &items = taskListFor(status).value();
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (items.at(i).taskID == taskID) {
                found = TaskSpot{status, i};
                break;
            }
        }
        // The break above leaves just the inner loop; this one stops the search through the
        // remaining lists.
        if (found)
            break;
    }

    if (event.kind == ChangeEvent::Kind::Removed) {
        if (!found)
            return;
        removeTask(found->status, taskID);
        Q_EMIT taskListsChanged();
        return;
    }

    Task task = Task::fromMap(event.document.data);
    // The document's id stands in for a missing taskID, so later changes can find the task.
    if (task.taskID.isEmpty())
        task.taskID = taskID;
    if (found && found->status == task.status) {
        if (taskListFor(task.status).at(found->index) == task)
            return; // shown already
        listFor(task.status).replaceAt(found->index, std::move(task));
    } else {
        // Through the helpers that keep the index by task id in step with the lists.
        if (found)
            removeTask(found->status, taskID);
        appendTask(std::move(task));
    }
    Q_EMIT taskListsChanged();
}

// Member entries are matched by their "uid" value against the document's id, which works because
// newProject names the member document after the uid it stores.
void ProjectController::applyMemberChange(const ChangeEvent &event)
{
    const QString uid = event.path.id();
    const QList<Entry> &entries = m_projectMembers();
    qsizetype index = -1;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (fields::textOr(entries.at(i), u"uid"_s) == uid) {
            index = i;
            break;
        }
    }
    if (event.kind == ChangeEvent::Kind::Removed) {
        if (index >= 0)
            m_projectMembers.removeAt(index);
        return;
    }
    // An unknown member is appended. A known one is replaced only if its data differs, so a
    // repeated event does not touch the list.
    if (index < 0)
        m_projectMembers.append(event.document.data);
    else if (entries.at(index) != event.document.data)
        m_projectMembers.replaceAt(index, event.document.data);
}

} // namespace velmo

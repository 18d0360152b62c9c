/*
 * Fills new task drafts with the first phase and the last remembered priority and deliverable
 * answer, and converts submitted drafts into tasks for the addNewTask and updateTask overloads
 * that save them.
 */
#include "controllers/project_controller.h"

#include <utility>

namespace velmo {

TaskDraft ProjectController::newTaskDraft() const
{
    TaskDraft draft;
    draft.phase = QString::fromUtf16(kFirstPhase);
    draft.priorityLevel = m_lastPriorityLevel;
    draft.deliverableAnswer = m_lastDeliverableAnswer;
    return draft;
}

void ProjectController::rememberChoices(const TaskDraft &draft)
{
    m_lastPriorityLevel = draft.priorityLevel;
    m_lastDeliverableAnswer = draft.deliverableAnswer;
}

QCoro::Task<> ProjectController::addNewTask(TaskDraft draft, TaskStatus status)
{
    // Remembered before the save starts, so a failed save keeps the choices too.
    rememberChoices(draft);
    return addNewTask(draft.newTask(), status);
}

QCoro::Task<> ProjectController::updateTask(Task current, TaskDraft draft)
{
    rememberChoices(draft);
    const QString taskID = current.taskID;
    const TaskStatus status = current.status;
    return updateTask(taskID, draft.editedTask(current), status);
}

} // namespace velmo

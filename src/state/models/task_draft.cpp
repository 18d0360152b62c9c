/*
 * Turns what a task dialog holds into a task. An add dialog's draft goes to newTask(); an edit
 * dialog starts from forEditing(), and editedTask() later lays the draft over the current task.
 */
#include "models/task_draft.h"

namespace velmo {

using namespace Qt::StringLiterals;

namespace {

QString orCurrent(const QString &typed, const QString &current)
{
    return typed.isEmpty() ? current : typed;
}

} // namespace

const QStringList &taskPhases()
{
    static const QStringList phases{QString::fromUtf16(kFirstPhase), u"Optical Design"_s};
    return phases;
}

TaskDraft TaskDraft::forEditing(const Task &task)
{
    TaskDraft draft;
    draft.priorityLevel = task.priorityLevel;
    draft.deliverableAnswer = task.isDeliverableNeededForCompletion;
    draft.deliverables = task.deliverables;
    return draft;
}

Task TaskDraft::newTask() const
{
    // taskID and status are not set here, so they keep Task's defaults: an empty id and Completed.
    Task task;
    task.taskTitle = taskTitle;
    task.phase = phase;
    task.taskDescription = taskDescription;
    task.pilot = pilot;
    task.copilot = copilot;
    task.startDate = orCurrent(startDate, defaultDate);
    task.endDate = orCurrent(endDate, defaultDate);
    task.priorityLevel = priorityLevel;
    task.isDeliverableNeededForCompletion = deliverableAnswer;
    task.deliverables = deliverables;
    return task;
}

Task TaskDraft::editedTask(const Task &current) const
{
    Task task;
    task.taskID = current.taskID;
    task.status = current.status;
    // With "A" as the current title, an empty draft title gives "A" and a typed "B" gives "B".
    task.taskTitle = orCurrent(taskTitle, current.taskTitle);
    task.taskDescription = orCurrent(taskDescription, current.taskDescription);
    task.pilot = orCurrent(pilot, current.pilot);
    task.copilot = orCurrent(copilot, current.copilot);
    task.startDate = orCurrent(startDate, current.startDate);
    task.endDate = orCurrent(endDate, current.endDate);
    task.phase = orCurrent(phase, current.phase);
    // These three have no "nothing typed" state and are taken as they are. The draft must
    // therefore come from forEditing(), or its own defaults would replace the task's values.
    task.priorityLevel = priorityLevel;
    task.isDeliverableNeededForCompletion = deliverableAnswer;
    task.deliverables = deliverables;
    return task;
}

} // namespace velmo

#pragma once

#include "models/task.h"

#include <QList>
#include <QString>

namespace velmo {

// What a task dialog holds while the user fills it in: the typed texts, the
// chosen phase, priority and deliverable answer, and the uploaded deliverables.
// The dialog owns it and hands it to the controller as a value; an empty text
// means "nothing typed".
struct TaskDraft {
    QString taskTitle;
    QString phase;
    QString taskDescription;
    QString pilot;
    QString copilot;
    QString startDate;
    QString endDate;
    // 1 "High Priority", 2 "Medium Priority", 3 "Future Priority".
    qint64 priorityLevel = 1;
    // 1 "Yes", 2 "No": deliverables needed before completion.
    qint64 deliverableAnswer = 1;
    // The files uploaded from the dialog.
    QList<TaskFile> deliverables;
    // The add dialog's date for an empty start or end date (the day it opened).
    QString defaultDate;

    // The edit dialog's draft of a task: nothing typed, no phase chosen, the
    // task's own priority, answer and deliverables.
    static TaskDraft forEditing(const Task &task);
    // The task "Add Task" creates: empty dates take defaultDate.
    Task newTask() const;
    // The task "Edit Task" writes: every text left empty and an unchosen phase keep
    // current's value; id and status stay current's.
    Task editedTask(const Task &current) const;

    bool operator==(const TaskDraft &) const = default;
};

// The phase a new task starts with, and the phases offered.
inline constexpr const char16_t *kFirstPhase = u"3D Design";
const QStringList &taskPhases();

} // namespace velmo

#pragma once

#include "models/task.h"
#include "models/task_draft.h"
#include "tasks/task_dialog_frame.h"

#include <memory>

class QScrollArea;
class QVBoxLayout;

namespace velmo {

class DateSelectorField;
class PhaseDropDownButton;
class PopUpTextField;
class ProjectController;
class SelectMemberField;
class TaskDeliverablesWidget;
class TaskFieldRow;
class TaskRadioGroup;

// The widgets both task dialogs are made of: the field rows on the left, the
// priority and deliverable radios, the deliverables area and the dialog's
// button on the right.
struct TaskDialogParts {
    PopUpTextField *name = nullptr;
    PhaseDropDownButton *phase = nullptr;
    PopUpTextField *description = nullptr;
    SelectMemberField *pilot = nullptr;
    SelectMemberField *copilot = nullptr;
    DateSelectorField *startDate = nullptr;
    DateSelectorField *endDate = nullptr;
    TaskRadioGroup *priority = nullptr;
    TaskRadioGroup *answer = nullptr;
    TaskDeliverablesWidget *deliverables = nullptr;
    QWidget *button = nullptr;
    QList<TaskFieldRow *> rows;
    // The scrolling halves and what they hold.
    QScrollArea *scroll = nullptr;
    QWidget *content = nullptr;
    // The halves stand side by side (else the right one follows the left one).
    bool sideBySide() const;

    // What the fields hold now, over base (which gives what no field holds).
    TaskDraft draft(TaskDraft base) const;
};

// Lays out the two halves of a task dialog in frame, its fields showing
// initial. current: the edit dialog's task (its values become the hints), or
// none for the add dialog, whose dates default to initial.defaultDate.
TaskDialogParts buildTaskDialog(TaskDialogFrame *frame, const std::shared_ptr<ProjectController> &controller,
                                const Task *current, const TaskDraft &initial, const QString &buttonLabel,
                                std::function<void()> action);

// addNewTaskPopUp's dialog, "Task Details": creates a task in the status of the
// column whose plus icon opened it.
class AddNewTaskPopup : public TaskDialogFrame {
    Q_OBJECT
public:
    AddNewTaskPopup(std::shared_ptr<ProjectController> controller, TaskStatus status, QWidget *parent = nullptr);

    const TaskDialogParts &parts() const { return m_parts; }
    TaskStatus status() const { return m_status; }
    // The date text of the moment the dialog opened (the dates' default).
    QString openingDate() const { return m_initial.defaultDate; }
    // The dialog's form as it stands.
    TaskDraft draft() const { return m_parts.draft(m_initial); }
    // What "Add Task" does.
    void addTask();

private:
    std::shared_ptr<ProjectController> m_controller;
    TaskStatus m_status;
    TaskDraft m_initial;
    TaskDialogParts m_parts;
};

// addNewTaskPopUp: opens the add dialog for the status, starting from the
// controller's new-task draft (phase "3D Design", no deliverables).
AddNewTaskPopup *addNewTaskPopUp(TaskStatus status);
// Plugs addNewTaskPopUp into the plus icons of the board.
void installTaskDialogHooks();

} // namespace velmo

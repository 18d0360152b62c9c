#pragma once

#include "models/task.h"
#include "tasks/task_dialog_frame.h"

#include <memory>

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
};

// Lays out the two halves of a task dialog in frame. current: the edit dialog's
// task (its values become the hints), or none for the add dialog, whose dates
// default to defaultDate.
TaskDialogParts buildTaskDialog(TaskDialogFrame *frame, const std::shared_ptr<ProjectController> &controller,
                                const Task *current, const QString &defaultDate,
                                const QString &buttonLabel, std::function<void()> action);

// addNewTaskPopUp's dialog, "Task Details": creates a task in the status of the
// column whose plus icon opened it.
class AddNewTaskPopup : public TaskDialogFrame {
    Q_OBJECT
public:
    AddNewTaskPopup(std::shared_ptr<ProjectController> controller, TaskStatus status, QWidget *parent = nullptr);

    const TaskDialogParts &parts() const { return m_parts; }
    TaskStatus status() const { return m_status; }
    // The date text of the moment the dialog opened (the dates' default).
    QString openingDate() const { return m_openingDate; }
    // What "Add Task" does.
    void addTask();

private:
    std::shared_ptr<ProjectController> m_controller;
    TaskStatus m_status;
    QString m_openingDate;
    TaskDialogParts m_parts;
};

// addNewTaskPopUp: empties deliverableFiles, chooses the phase "3D Design" and
// opens the add dialog for the status.
AddNewTaskPopup *addNewTaskPopUp(TaskStatus status);
// Plugs addNewTaskPopUp into the plus icons of the board.
void installTaskDialogHooks();

} // namespace velmo

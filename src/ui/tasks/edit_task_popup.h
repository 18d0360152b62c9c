#pragma once

#include "tasks/add_new_task_popup.h"

namespace velmo {

// editTaskPopUp's dialog, "Edit Task Details", 650 by 400 px: the task's current
// values are the fields' hints; "Edit Task" keeps every value left empty.
class EditTaskPopup : public TaskDialogFrame {
    Q_OBJECT
public:
    EditTaskPopup(std::shared_ptr<ProjectController> controller, const Task &current,
                  QWidget *parent = nullptr);

    const TaskDialogParts &parts() const { return m_parts; }
    const Task &current() const { return m_current; }
    // What "Edit Task" does.
    void editTask();

private:
    std::shared_ptr<ProjectController> m_controller;
    Task m_current;
    TaskDialogParts m_parts;
};

// editTaskPopUp: opens the edit dialog for the task with these current values.
EditTaskPopup *editTaskPopUp(std::shared_ptr<ProjectController> controller, const Task &current);

} // namespace velmo

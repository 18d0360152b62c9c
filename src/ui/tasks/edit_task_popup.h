#pragma once

#include "tasks/add_new_task_popup.h"

namespace velmo {

// editTaskPopUp's dialog, "Edit Task Details", 650 px wide and as high as its
// content (at least 400 px, at most 90 % of the window): the task's current
// values are the fields' hints; "Edit Task" keeps every value left empty.
class EditTaskPopup : public TaskDialogFrame {
    Q_OBJECT
public:
    EditTaskPopup(std::shared_ptr<ProjectController> controller, const Task &current,
                  QWidget *parent = nullptr);

    const TaskDialogParts &parts() const { return m_parts; }
    const Task &current() const { return m_current; }
    // The dialog's form as it stands.
    TaskDraft draft() const { return m_parts.draft(m_initial); }
    // What "Edit Task" does.
    void editTask();

private:
    QSize preferredSize(const QSize &window) const;

    TaskDraft m_initial;
    std::shared_ptr<ProjectController> m_controller;
    Task m_current;
    TaskDialogParts m_parts;
};

// editTaskPopUp: opens the edit dialog for the task with these current values.
EditTaskPopup *editTaskPopUp(std::shared_ptr<ProjectController> controller, const Task &current);

} // namespace velmo

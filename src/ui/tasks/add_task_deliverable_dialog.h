#pragma once

#include "tasks/task_dialog_frame.h"

#include "models/task.h"

#include <QVariantMap>

#include <memory>

class QHBoxLayout;

namespace velmo {

class AutoSizeText;
class ProjectController;
class TaskDeliverablesWidget;

// The add-deliverables dialog: a task that needs deliverables reaches
// "completed" from the board only through it. "Add to completed" refuses with
// "Please upload deliverables first" until a file has been uploaded; then it
// stores the uploaded files as the task's required deliverables and moves the
// task. "Back" writes nothing.
class AddTaskDeliverableDialog : public TaskDialogFrame {
    Q_OBJECT
public:
    AddTaskDeliverableDialog(std::shared_ptr<ProjectController> controller, const Task &task,
                             QWidget *parent = nullptr);

    TaskDeliverablesWidget *deliverablesArea() const { return m_area; }
    QWidget *backButton() const { return m_back; }
    QWidget *completeButton() const { return m_complete; }
    // What "Add to completed" does.
    void addToCompleted();

private:
    void relayout();

    std::shared_ptr<ProjectController> m_controller;
    Task m_task;
    AutoSizeText *m_text = nullptr;
    TaskDeliverablesWidget *m_area = nullptr;
    QHBoxLayout *m_buttons = nullptr;
    QWidget *m_back = nullptr;
    QWidget *m_complete = nullptr;
    QWidget *m_lead = nullptr;
    QWidget *m_trail = nullptr;
};

// addTaskDeliverableDialog: opens the dialog for the task entry.
AddTaskDeliverableDialog *addTaskDeliverableDialog(std::shared_ptr<ProjectController> controller,
                                                   const Task &task);

} // namespace velmo

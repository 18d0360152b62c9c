#include "tasks/edit_task_popup.h"

#include "constants/task_board_style.h"
#include "controllers/project_controller.h"
#include "kit/pop_up_text_field.h"
#include "tasks/task_dialog_fields.h"

namespace velmo {

using namespace Qt::StringLiterals;

namespace {

QString orCurrent(const QString &typed, const QString &current)
{
    return typed.isEmpty() ? current : typed;
}

} // namespace

EditTaskPopup::EditTaskPopup(std::shared_ptr<ProjectController> controller, const Task &current,
                             QWidget *parent)
    : TaskDialogFrame(u"Edit Task Details"_s,
                      [](const QSize &) { return QSize(taskdialog::editDialogWidth, taskdialog::editDialogHeight); },
                      parent),
      m_controller(std::move(controller)), m_current(current)
{
    m_parts = buildTaskDialog(this, m_controller, &m_current, QString(), u"Edit Task"_s, [this] { editTask(); });
}

void EditTaskPopup::editTask()
{
    auto controller = m_controller;
    Task f;
    f.taskTitle = orCurrent(m_parts.name->text(), m_current.taskTitle);
    f.taskDescription = orCurrent(m_parts.description->text(), m_current.taskDescription);
    f.pilot = orCurrent(m_parts.pilot->text(), m_current.pilot);
    f.copilot = orCurrent(m_parts.copilot->text(), m_current.copilot);
    f.startDate = orCurrent(m_parts.startDate->text(), m_current.startDate);
    f.endDate = orCurrent(m_parts.endDate->text(), m_current.endDate);
    f.phase = orCurrent(controller->selectedPhase(), m_current.phase);
    f.priorityLevel = controller->selectedPriority();
    f.isDeliverableNeededForCompletion = controller->deliverableAnswer();
    for (const Entry &file : controller->deliverableFiles)
        f.deliverables.append(file);
    const Task current = m_current;
    dismiss();
    controller->updateTask(current.taskID, std::move(f), current.status);
    m_parts.name->setText(QString());
    m_parts.description->setText(QString());
    m_parts.pilot->clear();
    m_parts.copilot->clear();
    m_parts.startDate->clear();
    m_parts.endDate->clear();
}

EditTaskPopup *editTaskPopUp(std::shared_ptr<ProjectController> controller, const Task &current)
{
    if (!controller)
        return nullptr;
    auto *popup = new EditTaskPopup(std::move(controller), current);
    popup->open();
    return popup;
}

} // namespace velmo

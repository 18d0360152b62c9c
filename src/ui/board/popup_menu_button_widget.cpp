/*
 * Builds a task's menu and carries out the chosen entry. The entries' numbers link the two halves:
 * taskMenuEntries gives them out by status, each action stores its own, and runTaskMenuEntry
 * switches on it with the same status. Labels and moveTarget must therefore be changed together.
 */
#include "board/popup_menu_button_widget.h"

#include "controllers/project_controller.h"
#include "kit/pop_text.h"
#include "tasks/add_task_deliverable_dialog.h"
#include "tasks/edit_task_popup.h"

#include <QApplication>
#include <QMenu>

namespace velmo {

using namespace Qt::StringLiterals;

QList<std::pair<int, QString>> taskMenuEntries(TaskStatus status)
{
    switch (status) {
    case TaskStatus::Todo:
        return {{1, u"Add to Inprogress"_s}, {2, u"Add to Completed"_s}, {3, u"Edit"_s}, {4, u"Delete"_s}};
    case TaskStatus::InProgress:
        return {{1, u"Add to Todo"_s}, {2, u"Add to Completed"_s}, {3, u"Edit"_s}, {4, u"Delete"_s}};
    case TaskStatus::Completed:
        break;
    }
    return {{1, u"Add to Todo"_s}, {2, u"Add to Inprogress"_s}, {3, u"Edit"_s}, {4, u"Delete"_s}};
}

namespace {

// Where the move entries (1 and 2) of taskMenuEntries take a task of this status.
TaskStatus moveTarget(TaskStatus status, int value)
{
    switch (status) {
    case TaskStatus::Todo:
        return value == 1 ? TaskStatus::InProgress : TaskStatus::Completed;
    case TaskStatus::InProgress:
        return value == 1 ? TaskStatus::Todo : TaskStatus::Completed;
    case TaskStatus::Completed:
        break;
    }
    return value == 1 ? TaskStatus::Todo : TaskStatus::InProgress;
}

} // namespace

void runTaskMenuEntry(const std::shared_ptr<ProjectController> &controller, const Task &task, int value)
{
    // The menu passes a locked weak pointer, which is null once the controller is gone.
    if (!controller)
        return;
    switch (value) {
    case 1:
    case 2:
        // The dialog opens when the controller answers that deliverables are needed; other results
        // need no step here.
        if (controller->moveTask(task.taskID, moveTarget(task.status, value))
            == ProjectController::MoveResult::NeedsDeliverables)
            addTaskDeliverableDialog(controller, task);
        break;
    case 3:
        editTaskPopUp(controller, task);
        break;
    case 4:
        controller->deleteProjectTask(task.status, task.taskID);
        break;
    default:
        break;
    }
}

QMenu *popupMenuButtonWidget(const std::shared_ptr<ProjectController> &controller, const Task &task,
                             const QPoint &globalPos, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setAccessibleName(u"Task menu"_s);
    for (const auto &[value, label] : taskMenuEntries(task.status)) {
        QAction *action = menu->addAction(label);
        action->setFont(popTextFont());
        action->setData(value);
    }
    // The weak pointer keeps an open menu or a queued call from prolonging the controller's life.
    // The task is captured by value, so the entry acts on the task as it was when the menu opened.
    std::weak_ptr<ProjectController> weak = controller;
    QObject::connect(menu, &QMenu::triggered, menu, [weak, task](QAction *action) {
        const int value = action->data().toInt();
        // Run after the menu has closed: the entry may open a dialog.
        QMetaObject::invokeMethod(
            qApp, [weak, task, value] { runTaskMenuEntry(weak.lock(), task, value); }, Qt::QueuedConnection);
    });
    // popup returns at once, so the caller receives a menu that is still open.
    menu->popup(globalPos);
    return menu;
}

} // namespace velmo

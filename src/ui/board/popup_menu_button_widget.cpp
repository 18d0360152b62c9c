#include "board/popup_menu_button_widget.h"

#include "controllers/project_controller.h"
#include "kit/pop_text.h"
#include "models/field_reader.h"
#include "tasks/add_task_deliverable_dialog.h"
#include "tasks/edit_task_popup.h"

#include <QApplication>
#include <QMenu>

namespace velmo {

using namespace Qt::StringLiterals;

QList<std::pair<int, QString>> taskMenuEntries(const QString &status)
{
    if (status == u"todo"_s)
        return {{1, u"Add to Inprogress"_s}, {2, u"Add to Completed"_s}, {3, u"Edit"_s}, {4, u"Delete"_s}};
    if (status == u"inProgress"_s)
        return {{1, u"Add to Todo"_s}, {2, u"Add to Completed"_s}, {3, u"Edit"_s}, {4, u"Delete"_s}};
    return {{1, u"Add to Todo"_s}, {2, u"Add to Inprogress"_s}, {3, u"Edit"_s}, {4, u"Delete"_s}};
}

void runTaskMenuEntry(const std::shared_ptr<ProjectController> &controller, const QVariantMap &entry, int value)
{
    if (!controller)
        return;
    const QString status = fields::textOr(entry, u"status"_s);
    const QString taskID = fields::textOr(entry, u"taskID"_s);
    const ProjectController::TaskFields task = ProjectController::TaskFields::fromEntry(entry);
    const bool open = status == u"todo"_s || status == u"inProgress"_s;
    switch (value) {
    case 1:
        if (status == u"todo"_s)
            controller->addToInProgress(taskID, task, status);
        else
            controller->addToTodo(taskID, task, status);
        break;
    case 2:
        if (!open) {
            controller->addToInProgress(taskID, task, status);
        } else if (task.isDeliverableNeededForCompletion == 1) {
            controller->deliverableFiles.clear();
            addTaskDeliverableDialog(controller, entry);
        } else {
            controller->addToCompleted(taskID, task, status);
        }
        break;
    case 3: {
        QList<Entry> files;
        for (const QVariant &d : task.deliverables) {
            if (d.typeId() == QMetaType::QVariantMap)
                files.append(d.toMap());
        }
        controller->deliverableFiles.set(files);
        controller->selectedPhase = QString();
        controller->selectedPriority = static_cast<int>(task.priorityLevel);
        controller->deliverableAnswer = static_cast<int>(task.isDeliverableNeededForCompletion);
        TaskDialogValues current;
        current.taskTitle = task.taskTitle;
        current.taskDescription = task.taskDescription;
        current.phase = task.phase;
        current.pilot = task.pilot;
        current.copilot = task.copilot;
        current.startDate = task.startDate;
        current.endDate = task.endDate;
        current.status = status;
        current.taskID = taskID;
        editTaskPopUp(controller, current);
        break;
    }
    case 4:
        controller->deleteProjectTask(status, taskID);
        break;
    default:
        break;
    }
}

QMenu *popupMenuButtonWidget(const std::shared_ptr<ProjectController> &controller, const QVariantMap &entry,
                             const QPoint &globalPos, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setAccessibleName(u"Task menu"_s);
    const QString status = fields::textOr(entry, u"status"_s);
    for (const auto &[value, label] : taskMenuEntries(status)) {
        QAction *action = menu->addAction(label);
        action->setFont(popTextFont());
        action->setData(value);
    }
    std::weak_ptr<ProjectController> weak = controller;
    QObject::connect(menu, &QMenu::triggered, menu, [weak, entry](QAction *action) {
        const int value = action->data().toInt();
        // Run after the menu has closed: the entry may open a dialog.
        QMetaObject::invokeMethod(
            qApp, [weak, entry, value] { runTaskMenuEntry(weak.lock(), entry, value); }, Qt::QueuedConnection);
    });
    menu->popup(globalPos);
    return menu;
}

} // namespace velmo

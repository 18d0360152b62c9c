#pragma once

#include "models/task.h"

#include <QList>
#include <QPoint>
#include <QString>

#include <memory>
#include <utility>

class QMenu;
class QWidget;

namespace velmo {

class ProjectController;

// The entries of a task card's menu, by the task's own status: 1 moves it one
// way, 2 the other, 3 "Edit", 4 "Delete".
QList<std::pair<int, QString>> taskMenuEntries(TaskStatus status);

// What choosing entry value does for the task: asks the controller to move it
// (opening the add-deliverables dialog when completing it needs deliverables first),
// opens the edit dialog, or deletes it (no confirmation).
void runTaskMenuEntry(const std::shared_ptr<ProjectController> &controller, const Task &task, int value);

// popupMenuButtonWidget: opens the card's menu at globalPos. The menu deletes
// itself when closed.
QMenu *popupMenuButtonWidget(const std::shared_ptr<ProjectController> &controller, const Task &task,
                             const QPoint &globalPos, QWidget *parent);

} // namespace velmo

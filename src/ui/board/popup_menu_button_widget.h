#pragma once

#include <QList>
#include <QPoint>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <utility>

class QMenu;
class QWidget;

namespace velmo {

class ProjectController;

// The entries of a task card's menu, by the task's own "status": 1 moves it one
// way, 2 the other, 3 "Edit", 4 "Delete".
QList<std::pair<int, QString>> taskMenuEntries(const QString &status);

// What choosing entry value does for the task entry: the moves, the
// add-deliverables dialog for a task that needs deliverables before completion,
// the edit dialog, or the deletion (no confirmation).
void runTaskMenuEntry(const std::shared_ptr<ProjectController> &controller, const QVariantMap &entry, int value);

// popupMenuButtonWidget: opens the card's menu at globalPos. The menu deletes
// itself when closed.
QMenu *popupMenuButtonWidget(const std::shared_ptr<ProjectController> &controller, const QVariantMap &entry,
                             const QPoint &globalPos, QWidget *parent);

} // namespace velmo

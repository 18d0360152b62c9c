#pragma once

#include "models/task.h"

#include <QColor>
#include <QWidget>

#include <memory>

class QLabel;
class QStackedWidget;

namespace velmo {

class ListOfTasks;
class PlusIconWidget;
class ProjectController;
class StatusContainer;

// One column of the board: its title bar, a gap of 2 % of the window's height,
// then a panel 73 % of the window's height tall showing the busy indicator
// over "Please wait\n Task is being updated" while a task is being saved, the
// indicator over "Loading tasks" while an empty column waits for its tasks, else
// the column's cards (or its empty text) above the plus icon that adds a task
// in the column's status.
class KanbanColumn : public QWidget {
    Q_OBJECT
public:
    enum class Face { Busy, Loading, Cards, Empty };

    KanbanColumn(std::shared_ptr<ProjectController> controller, const QString &title, TaskStatus status,
                 const QString &emptyText, const QColor &stripColor, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    TaskStatus status() const { return m_status; }
    QString emptyText() const { return m_emptyText; }
    Face face() const { return m_face; }
    ListOfTasks *list() const { return m_list; }
    PlusIconWidget *plusIcon() const { return m_plus; }
    StatusContainer *titleBar() const { return m_titleBar; }

    void setDark(bool dark);

private:
    void refresh();
    void relayout();

    std::shared_ptr<ProjectController> m_controller;
    QString m_title;
    TaskStatus m_status;
    QString m_emptyText;
    Face m_face = Face::Empty;
    StatusContainer *m_titleBar = nullptr;
    QWidget *m_gap = nullptr;
    QWidget *m_panel = nullptr;
    QStackedWidget *m_pages = nullptr;
    QStackedWidget *m_content = nullptr;
    QLabel *m_empty = nullptr;
    QLabel *m_busyText = nullptr;
    ListOfTasks *m_list = nullptr;
    PlusIconWidget *m_plus = nullptr;
};

// The three columns of the board.
KanbanColumn *todoKanbanList(std::shared_ptr<ProjectController> controller, QWidget *parent = nullptr);
KanbanColumn *inprogressKanbanList(std::shared_ptr<ProjectController> controller, QWidget *parent = nullptr);
KanbanColumn *completedKanbanList(std::shared_ptr<ProjectController> controller, QWidget *parent = nullptr);

} // namespace velmo

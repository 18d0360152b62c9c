#pragma once

#include "tasks/task_dialog_frame.h"

#include <QList>

#include <functional>
#include <memory>

class QPushButton;
class QVBoxLayout;

namespace velmo {

class ProjectController;

// The member chooser: the project's members ("username" of each entry of
// projectMembers, redrawn when that list changes), as list rows with a person
// icon from 600 px of window width, as plain names below. A tap on a name closes
// the chooser and hands that username on; the close button hands on nothing.
class SelectTaskMembersPopup : public TaskDialogFrame {
    Q_OBJECT
public:
    SelectTaskMembersPopup(std::shared_ptr<ProjectController> controller, const QString &title,
                           std::function<void(const QString &username)> onChosen, QWidget *parent = nullptr);

    QList<QPushButton *> memberButtons() const { return m_buttons; }
    // What a tap on a member does.
    void choose(const QString &username);

private:
    void rebuild();

    std::shared_ptr<ProjectController> m_controller;
    std::function<void(const QString &)> m_onChosen;
    QVBoxLayout *m_list = nullptr;
    QList<QPushButton *> m_buttons;
    bool m_rows = true;
};

// selectTaskMembersPopup: opens the chooser with this title over the window.
SelectTaskMembersPopup *selectTaskMembersPopup(std::shared_ptr<ProjectController> controller, const QString &title,
                                               std::function<void(const QString &username)> onChosen);

} // namespace velmo

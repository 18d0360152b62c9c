#pragma once

#include "models/task.h"

#include <QListView>

#include <memory>

namespace velmo {

class ProjectController;
class TaskBoardModel;
class TaskCardDelegate;

// The task cards of one board column (listOfTasks for each entry): expandable
// cards that start collapsed; a tap on a card toggles it and keeps it in view,
// the pencil of an expanded card opens its menu, a deliverable tile opens the
// file. Only the cards on screen are laid out and painted, so a column of
// thousands of tasks opens and scrolls as fast as a short one.
//
// Keyboard: the focused card is the current one (drawn with a focus ring);
// Up/Down move between cards, Return or Space toggles it, the menu key (or
// Shift+F10) opens its menu beside it. A screen reader sees the cards as list
// items with the same actions (TaskListAccessible).
class ListOfTasks : public QListView {
    Q_OBJECT
public:
    ListOfTasks(std::shared_ptr<ProjectController> controller, TaskStatus status, const QColor &stripColor,
                QWidget *parent = nullptr);
    ~ListOfTasks() override;

    TaskBoardModel *boardModel() const { return m_model; }
    TaskCardDelegate *cardDelegate() const { return m_delegate; }

    void toggleCard(int row);
    // Opens the menu of the card at globalPos (returns the menu, owned by this view).
    class QMenu *openMenu(int row, const QPoint &globalPos);
    // Opens the card's menu where its pencil is, or at its top right when it is collapsed.
    class QMenu *openMenu(int row);
    // The card's place in the viewport.
    QRect cardRect(int row) const;
    void openDeliverable(int row, int deliverable);
    void setDark(bool dark);

    void doItemsLayout() override;

protected:
    void focusInEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // Lays out exactly the cards that the coming layout will put on screen, so that
    // one layout pass usually suffices.
    void premeasure();
    // Replaces the guessed heights of the cards in and just below the viewport with
    // exact ones, keeping the first card in view where it was.
    void measureVisibleRows();
    // The rows changed: a screen reader's items are made anew.
    void rowsChanged();

    std::shared_ptr<ProjectController> m_controller;
    TaskBoardModel *m_model = nullptr;
    TaskCardDelegate *m_delegate = nullptr;
    bool m_measuring = false;
    // Something that moves cards changed since the last layout (rows, a card's
    // face, the width): a layout without any is skipped, as a column of thousands
    // of cards is asked for one both when it is shown and when its rows arrive.
    bool m_layoutDirty = true;
};

} // namespace velmo

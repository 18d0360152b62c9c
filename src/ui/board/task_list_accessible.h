#pragma once

#include "kit/accessible_children.h"

#include <QAccessibleWidget>

namespace velmo {

class ListOfTasks;

// A column's painted cards as assistive technology sees them: a list whose
// items are the cards, each named after its task and described by its dates,
// pilot and priority. An item's actions do what the mouse does on the card:
// Press expands or collapses it, ShowMenu opens the card's menu (the pencil).
class TaskListAccessible : public QAccessibleWidget {
public:
    explicit TaskListAccessible(ListOfTasks *view);
    ~TaskListAccessible() override;

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;

    ListOfTasks *view() const;
    // The rows changed: the items made so far are dropped.
    void reset();

    // Installed once; makes this interface for every ListOfTasks.
    static QAccessibleInterface *factory(const QString &className, QObject *object);

private:
    mutable AccessibleChildren m_cards;
};

} // namespace velmo

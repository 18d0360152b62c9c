/*
 * Presents the board's painted cards to assistive technology as a list with one item per model
 * row. The list answers child, hit-test and focus queries by turning them into a row and fetching
 * the item for it from m_cards, which is filled on demand. An item stores just its list and row
 * number and reads text, geometry and state from the view and model at each call. Because rows
 * shift when the model changes, reset() has to run then, or items would describe other tasks.
 */
#include "board/task_list_accessible.h"

#include "board/list_of_tasks.h"
#include "board/task_board_model.h"

#include <QAccessibleActionInterface>

namespace velmo {

using namespace Qt::StringLiterals;

namespace {

// One card as a list item. It has no QObject of its own, so object() is null and validity comes
// from the list and the row count.
class TaskCardAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    TaskCardAccessible(TaskListAccessible *list, int row) : m_list(list), m_row(row) {}

    // The list is tested first because view() is usable only while its widget exists. With 3 rows,
    // an item for row 3 is invalid.
    bool isValid() const override { return m_list->isValid() && m_row < view()->boardModel()->rowCount(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_list->window(); }
    QAccessibleInterface *parent() const override { return m_list; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        const QModelIndex index = view()->boardModel()->index(m_row);
        switch (t) {
        case QAccessible::Name:
            return index.data(Qt::AccessibleTextRole).toString();
        case QAccessible::Description:
            return index.data(Qt::AccessibleDescriptionRole).toString();
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        // cardRect() is in viewport coordinates while accessibility wants screen ones; just the
        // corner needs mapping, as the size stays the same.
        const QRect local = view()->cardRect(m_row);
        return QRect(view()->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.focusable = true;
        s.selectable = true;
        s.expandable = true;
        // An item whose row is gone still reports what a card can do, but nothing that needs the
        // model.
        if (!isValid())
            return s;
        const bool current = view()->currentIndex().row() == m_row;
        s.focused = current && view()->hasFocus();
        s.selected = current;
        s.expanded = view()->boardModel()->isExpanded(m_row);
        s.collapsed = !s.expanded;
        // A card scrolled wholly out of the viewport counts as invisible and offscreen; one
        // showing partly does not.
        s.invisible = !view()->cardRect(m_row).intersects(view()->viewport()->rect());
        s.offscreen = s.invisible;
        s.hasPopup = true;
        return s;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters: with two base classes the action interface sits at another address
        // than this, and the caller gets a bare void pointer.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction(), showMenuAction()}; }
    QString localizedActionDescription(const QString &name) const override
    {
        if (name == pressAction())
            return view()->boardModel()->isExpanded(m_row) ? u"Collapse the card"_s : u"Expand the card"_s;
        if (name == showMenuAction())
            return u"Open the task menu"_s;
        return QAccessibleActionInterface::localizedActionDescription(name);
    }
    void doAction(const QString &name) override
    {
        // A client may keep an item after its row has been removed, so the row is checked again
        // before acting on it.
        if (!isValid())
            return;
        if (name == pressAction())
            view()->toggleCard(m_row);
        else if (name == showMenuAction())
            view()->openMenu(m_row);
    }
    QStringList keyBindingsForAction(const QString &name) const override
    {
        if (name == pressAction())
            return {u"Return"_s, u"Space"_s};
        if (name == showMenuAction())
            return {u"Menu"_s, u"Shift+F10"_s};
        return {};
    }

private:
    ListOfTasks *view() const { return m_list->view(); }

    TaskListAccessible *m_list;
    int m_row;
};

} // namespace

TaskListAccessible::TaskListAccessible(ListOfTasks *view) : QAccessibleWidget(view, QAccessible::List) {}

TaskListAccessible::~TaskListAccessible()
{
    // Items hold a plain pointer to this list, so they are dropped while it still exists.
    reset();
}

ListOfTasks *TaskListAccessible::view() const
{
    return static_cast<ListOfTasks *>(widget());
}

int TaskListAccessible::childCount() const
{
    return view()->boardModel()->rowCount();
}

QAccessibleInterface *TaskListAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    // The item is built by the callback, which needs a const_cast because this method is const and
    // the item keeps a non-const list pointer.
    return m_cards.at(index, [this, index] { return new TaskCardAccessible(const_cast<TaskListAccessible *>(this), index); });
}

int TaskListAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    return m_cards.indexOf(child);
}

QAccessibleInterface *TaskListAccessible::childAt(int x, int y) const
{
    // x and y are screen coordinates, and indexAt() expects viewport ones. A point on no card
    // gives an invalid index and so null.
    const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
    return index.isValid() ? child(index.row()) : nullptr;
}

QAccessibleInterface *TaskListAccessible::focusChild() const
{
    if (!view()->hasFocus() || !view()->currentIndex().isValid())
        return nullptr;
    return child(view()->currentIndex().row());
}

void TaskListAccessible::reset()
{
    m_cards.reset();
}

QAccessibleInterface *TaskListAccessible::factory(const QString &className, QObject *object)
{
    // The name must match in full, namespace included. Null for other classes lets Qt go on to
    // other factories.
    if (className == QLatin1String("velmo::ListOfTasks") && object && object->isWidgetType())
        return new TaskListAccessible(static_cast<ListOfTasks *>(object));
    return nullptr;
}

} // namespace velmo

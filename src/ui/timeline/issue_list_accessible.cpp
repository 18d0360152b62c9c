/*
 * Gives assistive technology a tree over rows that are only painted. Qt calls factory() to get the
 * list's interface; that one makes an IssueRowAccessible per row on request and keeps them in
 * m_rows. A row stores just its list and its index and asks the view for everything else, so it
 * shows the current title, selection and place. After the issues change, the view calls reset(),
 * since an index may then stand for another task.
 */
#include "timeline/issue_list_accessible.h"

#include "timeline/issue_list_view.h"

#include <QAccessibleActionInterface>

namespace velmo {

using namespace Qt::StringLiterals;

namespace {

class IssueRowAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    IssueRowAccessible(IssueListAccessible *list, int row) : m_list(list), m_row(row) {}

    // The list is checked first, so the view is not touched when the list's interface is no longer
    // valid. If the list shrinks to 3 rows, an item for row 5 turns invalid: its name and
    // rectangle are empty and Press does nothing.
    bool isValid() const override { return m_list->isValid() && m_row < m_list->view()->rowCount(); }
    // A row is no QObject, only a painted area, so the window has to come from the list.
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
        if (t == QAccessible::Name && isValid())
            return m_list->view()->rowTitle(m_row);
        return {};
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        // The view answers in its own coordinates, while accessibility clients expect screen
        // coordinates.
        const QRect local = m_list->view()->rowRectAt(m_row).toAlignedRect();
        return QRect(m_list->view()->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.selectable = true;
        s.focusable = true;
        if (isValid()) {
            s.selected = m_list->view()->rowSelected(m_row);
            s.focused = m_list->view()->hasFocus() && m_list->view()->currentRow() == m_row;
            // A row scrolled wholly out of the widget still exists as a child but is reported
            // invisible.
            s.invisible = !m_list->view()->rowRectAt(m_row).intersects(m_list->view()->rect());
        }
        return s;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        if (name == pressAction() && isValid())
            m_list->view()->activateRow(m_row);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    IssueListAccessible *m_list;
    int m_row;
};

} // namespace

IssueListAccessible::IssueListAccessible(IssueListView *view)
    : QAccessibleWidget(view, QAccessible::List, u"Tasks"_s)
{
}

IssueListAccessible::~IssueListAccessible()
{
    reset();
}

IssueListView *IssueListAccessible::view() const
{
    return static_cast<IssueListView *>(widget());
}

int IssueListAccessible::childCount() const
{
    return view()->rowCount();
}

QAccessibleInterface *IssueListAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    // child() is const in Qt's interface, whereas a row keeps a non-const pointer to its parent,
    // hence the cast.
    return m_rows.at(index, [this, index] { return new IssueRowAccessible(const_cast<IssueListAccessible *>(this), index); });
}

int IssueListAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    return m_rows.indexOf(child);
}

QAccessibleInterface *IssueListAccessible::childAt(int x, int y) const
{
    // The point comes in screen coordinates; a point over the heading or outside the rows gives -1
    // and so no child.
    const int row = view()->rowAt(view()->mapFromGlobal(QPoint(x, y)));
    return row >= 0 ? child(row) : nullptr;
}

void IssueListAccessible::reset()
{
    m_rows.reset();
}

QAccessibleInterface *IssueListAccessible::factory(const QString &className, QObject *object)
{
    // The name must include the namespace, as the meta-object reports it. The match is also what
    // makes the downcast valid; null tells Qt that this factory has nothing for the object.
    if (className == QLatin1String("velmo::IssueListView") && object && object->isWidgetType())
        return new IssueListAccessible(static_cast<IssueListView *>(object));
    return nullptr;
}

} // namespace velmo

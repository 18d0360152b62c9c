/*
 * Gives assistive technology a view of widgets whose content is painted rather than built from
 * child widgets. The factory makes one interface for the bars and one for the header; the bars'
 * interface then makes an item for a row when it is asked for. Items keep only their list and row
 * number and read the issue from ChartBars on each call, so they have to be dropped through reset
 * when the rows change.
 */
#include "timeline/chart_accessible.h"

#include "models/date_text.h"
#include "timeline/chart_bars.h"
#include "timeline/chart_header.h"

#include <QAccessibleActionInterface>

namespace velmo {

using namespace Qt::StringLiterals;

namespace {

// One row of the list. It copies nothing from the issue, so title, dates and selection are current
// at each query, and it must not outlive the list it points to.
class BarAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    BarAccessible(ChartBarsAccessible *list, int row) : m_list(list), m_row(row) {}

    // The list is tested first, because bars() needs a widget that still exists. The row test
    // covers a list that has become shorter.
    bool isValid() const override { return m_list->isValid() && m_row < m_list->bars()->rowCount(); }
    // A row is painted and has no QObject of its own; clients reach it through parent() and the
    // list's child().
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
        const IssueRef issue = m_list->bars()->issueAt(m_row);
        if (t == QAccessible::Name)
            return issue->title;
        if (t == QAccessible::Description)
            return barDescription(*issue);
        return {};
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        // rowRectAt answers in widget coordinates with scrolling applied, while this interface has
        // to report screen coordinates.
        const QRect local = m_list->bars()->rowRectAt(m_row).toAlignedRect();
        return QRect(m_list->bars()->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.selectable = true;
        if (isValid()) {
            const ChartBars *bars = m_list->bars();
            s.selected = bars->issueAt(m_row)->selected;
            s.busy = bars->issueAt(m_row)->saving;
            // A row scrolled out of the widget stays in the list and is only marked as out of
            // view.
            s.invisible = !bars->rowRectAt(m_row).intersects(bars->rect());
            s.offscreen = s.invisible;
        }
        return s;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters: the action interface is the second base class, so its address differs
        // from this, and a void pointer can't correct that later.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        if (name == pressAction() && isValid())
            m_list->bars()->selectRow(m_row);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

    static QString barDescription(const Issue &issue)
    {
        if (!issue.hasDates())
            return u"No readable start or end date"_s;
        return u"Starts %1, ends %2"_s.arg(toDateText(issue.startTime), toDateText(issue.endTime));
    }

private:
    ChartBarsAccessible *m_list;
    int m_row;
};

} // namespace

ChartBarsAccessible::ChartBarsAccessible(ChartBars *bars) : QAccessibleWidget(bars, QAccessible::List) {}

ChartBarsAccessible::~ChartBarsAccessible()
{
    // The items hold a plain pointer back to this list, so they are dropped before it goes.
    reset();
}

ChartBars *ChartBarsAccessible::bars() const
{
    return static_cast<ChartBars *>(widget());
}

int ChartBarsAccessible::childCount() const
{
    return bars()->rowCount();
}

QAccessibleInterface *ChartBarsAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    // The item is made by the lambda. The const_cast is needed because child() is const, while an
    // item hands out its list as a non-const parent.
    return m_rows.at(index, [this, index] { return new BarAccessible(const_cast<ChartBarsAccessible *>(this), index); });
}

int ChartBarsAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    return m_rows.indexOf(child);
}

QAccessibleInterface *ChartBarsAccessible::childAt(int x, int y) const
{
    const ChartBars::Hit hit = bars()->hitTest(bars()->mapFromGlobal(QPoint(x, y)));
    // Only the row counts, not the part, so a point beside a bar but level with it still finds the
    // row's item.
    return hit.row >= 0 ? child(hit.row) : nullptr;
}

void ChartBarsAccessible::reset()
{
    m_rows.reset();
}

ChartHeaderAccessible::ChartHeaderAccessible(ChartHeader *header)
    : QAccessibleWidget(header, QAccessible::ColumnHeader, u"Months and days"_s)
{
}

QString ChartHeaderAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Description) {
        const auto [first, last] = static_cast<ChartHeader *>(widget())->daysInView();
        // Without a valid first day there is no range to describe.
        if (!first.isValid())
            return {};
        return u"Showing %1 to %2"_s.arg(first.toString(u"d MMMM yyyy"_s), last.toString(u"d MMMM yyyy"_s));
    }
    return QAccessibleWidget::text(t);
}

QAccessibleInterface *chartAccessibleFactory(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    // The name has to match the meta-object's class name, namespace included, since the cast
    // relies on it. Returning null for other classes leaves them to other factories.
    if (className == QLatin1String("velmo::ChartBars"))
        return new ChartBarsAccessible(static_cast<ChartBars *>(object));
    if (className == QLatin1String("velmo::ChartHeader"))
        return new ChartHeaderAccessible(static_cast<ChartHeader *>(object));
    return nullptr;
}

} // namespace velmo

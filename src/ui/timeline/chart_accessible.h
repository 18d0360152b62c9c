#pragma once

#include "kit/accessible_children.h"

#include <QAccessibleWidget>

namespace velmo {

class ChartBars;
class ChartHeader;

// The painted bars as assistive technology sees them: a list whose items are
// the rows of the chart, each named after its task and described by its start
// and end date, selected like its bar, with a Press action that does what a
// click on the bar does.
class ChartBarsAccessible : public QAccessibleWidget {
public:
    explicit ChartBarsAccessible(ChartBars *bars);
    ~ChartBarsAccessible() override;

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;

    ChartBars *bars() const;
    // The rows changed: the items made so far are dropped.
    void reset();

private:
    mutable AccessibleChildren m_rows;
};

// The header rows: named, and described by the days now in view.
class ChartHeaderAccessible : public QAccessibleWidget {
public:
    explicit ChartHeaderAccessible(ChartHeader *header);
    QString text(QAccessible::Text t) const override;
};

// Installed once; makes the interfaces above for the chart's painted parts.
QAccessibleInterface *chartAccessibleFactory(const QString &className, QObject *object);

} // namespace velmo

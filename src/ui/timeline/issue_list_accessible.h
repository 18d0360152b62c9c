#pragma once

#include "kit/accessible_children.h"

#include <QAccessibleWidget>

namespace velmo {

class IssueListView;

// The painted task list as assistive technology sees it: a list whose items
// are the rows, each named after its task, selected like its bar, with a Press
// action that does what a click on the row does.
class IssueListAccessible : public QAccessibleWidget {
public:
    explicit IssueListAccessible(IssueListView *view);
    ~IssueListAccessible() override;

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;

    IssueListView *view() const;
    // The rows changed: the items made so far are dropped.
    void reset();

    // Installed once; makes this interface for every IssueListView.
    static QAccessibleInterface *factory(const QString &className, QObject *object);

private:
    mutable AccessibleChildren m_rows;
};

} // namespace velmo

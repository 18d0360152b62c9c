#pragma once

#include <QList>
#include <QWidget>

#include <memory>

namespace velmo {

class KanbanColumn;
class ProjectHeader;

// The middle of a project's dashboard: the project header (title, subtitle,
// pilot and co-pilot badges) above the Kanban board's three columns. It reads
// the registered ProjectController and redraws when its task lists, its busy
// flag or the open project change.
//
// The board layout follows the width of the dashboard body: from
// 1200 px up the columns share the width, below they are 400 px
// each in a horizontal scroller. By default the body is the parent widget;
// setBodyWidth() overrides it (the dashboard frame knows its body's width).
class DashboardMainSection : public QWidget {
    Q_OBJECT
public:
    explicit DashboardMainSection(QWidget *parent = nullptr);
    ~DashboardMainSection() override;

    // The width that decides the board layout; a negative value means "the parent's width".
    void setBodyWidth(int width);
    int bodyWidth() const;
    bool columnsSideBySide() const;

    // "TO DO", "IN PROGRESS", "COMPLETED".
    QList<KanbanColumn *> columns() const;
    ProjectHeader *header() const;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void watchParent();
    void relayout();
    void refreshAvatar();

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace velmo

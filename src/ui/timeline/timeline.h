#pragma once

#include "models/issue.h"

#include <QWidget>

#include <memory>

class QLabel;
class QStackedLayout;

namespace velmo {

class AutoSizeText;
class GanttChart;
class GanttChartController;
class Navigator;
class ProjectController;
class TitleBar;

// The timeline screen: the title bar "Timeline view", the "GANTT" heading with
// the project's title, and the chart of the open project's tasks, or a short
// text when the project has no task in any list.
//
// The bars are built when the screen opens. When the project's task lists have
// been loaded again while the screen is open (the navigation column opens the
// screen while it starts loading the last project) and they then hold other
// tasks or other dates than the bars, the bars are built again once no drag or
// date write is in progress; a reload that brings the same tasks, as the one
// after a drag does, changes nothing on screen.
//
// The screen owns its chart's controller. Modifier keys pressed while the
// keyboard is on the screen reach the controller; every key still goes on to
// its usual handlers (Tab, Enter). Zoom and list width carry over to the next
// opening.
class Timeline : public QWidget {
    Q_OBJECT
public:
    explicit Timeline(QWidget *parent = nullptr);
    ~Timeline() override;

    static void registerRoute(Navigator &navigator);

    // Builds the bars from the three task lists and gives them the chart's range.
    IssueList &tasks();

    GanttChartController &controller() const { return *m_gantt; }
    bool showsChart() const;
    GanttChart *chart() const { return m_chart; }
    QLabel *emptyText() const { return m_empty; }
    TitleBar *titleBar() const { return m_titleBar; }
    QString headingTitle() const;
    QString headingSubtitle() const;

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitListWidth();
    // Tells the controller the modifier state a key event reported.
    bool takeModifiers(QKeyEvent *event);
    void showIssues();
    void updateHeading();
    void followTaskLists();
    void watchNavigation();

    std::shared_ptr<ProjectController> m_projects;
    std::unique_ptr<GanttChartController> m_gantt;
    TitleBar *m_titleBar = nullptr;
    AutoSizeText *m_projectTitle = nullptr;
    AutoSizeText *m_projectSubtitle = nullptr;
    QStackedLayout *m_body = nullptr;
    QLabel *m_empty = nullptr;
    GanttChart *m_chart = nullptr;
    // A reload arrived during a drag or a date write.
    bool m_followWhenSettled = false;
    bool m_shown = false;
    bool m_wasCurrent = false;
    bool m_left = false;
};

} // namespace velmo

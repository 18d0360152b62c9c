#pragma once

#include "models/issue.h"

#include <QTimer>
#include <QWidget>

#include <memory>

class QLabel;
class QStackedLayout;

namespace velmo {

class AutoSizeText;
class GanttChart;
class Navigator;
class ProjectController;
class TitleBar;

// The timeline screen: the title bar "Timeline view", the "GANTT" heading with
// the project's title, and the chart of the open project's tasks, or a short
// text when the project has no task in any list.
//
// The bars are built when the screen opens. When the project's task lists are
// loaded again while the screen is open (the navigation column opens the screen
// while it starts loading the last project) and they then hold other tasks or
// other dates than the bars, the bars are built again; a reload that brings the
// same tasks, as the one after a drag does, changes nothing on screen.
class Timeline : public QWidget {
    Q_OBJECT
public:
    explicit Timeline(QWidget *parent = nullptr);
    ~Timeline() override;

    static void registerRoute(Navigator &navigator);

    // Builds the bars from the three task lists and gives them the chart's range.
    IssueList &tasks();

    bool showsChart() const;
    GanttChart *chart() const { return m_chart; }
    QLabel *emptyText() const { return m_empty; }
    TitleBar *titleBar() const { return m_titleBar; }
    QString headingTitle() const;
    QString headingSubtitle() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void attachContext();
    void showIssues();
    void updateHeading();
    void followTaskLists();
    void watchNavigation();

    std::shared_ptr<ProjectController> m_projects;
    TitleBar *m_titleBar = nullptr;
    AutoSizeText *m_projectTitle = nullptr;
    AutoSizeText *m_projectSubtitle = nullptr;
    QStackedLayout *m_body = nullptr;
    QLabel *m_empty = nullptr;
    GanttChart *m_chart = nullptr;
    QTimer m_follow;
    int m_emptyWaitMs = 0;
    bool m_shown = false;
    bool m_wasCurrent = false;
    bool m_left = false;
};

} // namespace velmo

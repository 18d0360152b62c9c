#pragma once

#include "kit/tap_area.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace velmo {

// Which screen the column sits on: the departments and projects screens give
// isProjectsScreen, the project dashboard gives isMainProjectsScreen, the
// members page neither.
struct LeftSideIconsOptions {
    bool isMainProjectsScreen = false;
    bool isProjectsScreen = false;
};

// One picture of the column ("assets/svgs/<name>.svg"), 4 % of the window height
// high with a margin of 24. An icon that needs the last project is dimmed on the
// projects screens while none was opened ("" in the user document) and cannot be
// tapped until the user document names one.
class HomeScreenSvg : public TapArea {
    Q_OBJECT
public:
    HomeScreenSvg(const QString &name, bool isProjectsScreen, bool opensTimeline, bool needsLastProject,
                  std::function<void()> ontap, QWidget *parent = nullptr);

    QString name() const { return m_name; }
    QColor color() const { return m_color; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    QString m_name;
    bool m_isProjectsScreen;
    bool m_opensTimeline;
    bool m_needsLastProject;
    std::function<void()> m_ontap;
    QColor m_color;
};

// The column of icons along the left edge of the signed-in screens: home, the
// last project's dashboard, its timeline and, on the dashboard in narrow
// windows, the assets (narrower than 1800) and notes (narrower than 1500) drawers.
class LeftSideIcons : public QWidget {
    Q_OBJECT
public:
    explicit LeftSideIcons(const LeftSideIconsOptions &options, QWidget *parent = nullptr);

    HomeScreenSvg *homeIcon() const { return m_home; }
    HomeScreenSvg *lastProjectIcon() const { return m_lastProject; }
    HomeScreenSvg *timelineIcon() const { return m_timeline; }
    TapArea *folderIcon() const { return m_folder; }
    HomeScreenSvg *commentIcon() const { return m_comment; }

    // Shows the drawer icons for a screen of this width (the window's width by default).
    void setScreenWidth(int width);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void relayout();

    LeftSideIconsOptions m_options;
    int m_screenWidth = -1;
    HomeScreenSvg *m_home;
    HomeScreenSvg *m_lastProject;
    HomeScreenSvg *m_timeline;
    TapArea *m_folder = nullptr;
    HomeScreenSvg *m_comment = nullptr;
};

LeftSideIcons *leftSideIcons(QWidget *context, const LeftSideIconsOptions &options = {});
HomeScreenSvg *homeScreenSvg(QWidget *context, const QString &name, bool isProjectsScreen, bool opensTimeline,
                             bool needsLastProject, std::function<void()> ontap = {});
// The folder icon (size 50, margin 24) that runs action.
TapArea *homeScreenIcon(std::function<void()> action, QWidget *parent = nullptr);

// The jump of the last-project icons: to the last opened project's dashboard,
// or (opensTimeline) to its timeline.
void jumpToLastProject(bool opensTimeline);

} // namespace velmo

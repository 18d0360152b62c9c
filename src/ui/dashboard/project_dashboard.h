#pragma once

#include <QString>
#include <QWidget>

#include <memory>

class QHBoxLayout;
class QStackedLayout;
class QVBoxLayout;

namespace velmo {

class DashboardMainSection;
class DepartmentController;
class LeftSideIcons;
class LoadingIndicator;
class Navigator;
class ProfileController;
class ProjectController;
class TitleBar;

// The screen of one open project. Opening it points the project controller at
// the project and loads it; until the first project has been read it shows only
// the busy indicator. Then: the title bar "Department - Project", the navigation
// column, the assets column (wider than 1800), the main section and the notes
// column (1500 and wider). What does not fit opens as a drawer from the
// navigation column.
class ProjectDashboard : public QWidget {
    Q_OBJECT
public:
    // departmentId: the department the project lies under; empty: the open department.
    explicit ProjectDashboard(const QString &projectId, const QString &departmentId = {}, QWidget *parent = nullptr);
    ~ProjectDashboard() override;

    static void registerRoute(Navigator &navigator);

    // Which columns a body of this width shows in the row.
    static bool showsAssetsColumn(int bodyWidth);
    static bool showsNotesColumn(int bodyWidth);

    QString projectId() const { return m_projectId; }
    bool isLoading() const;
    TitleBar *titleBar() const { return m_titleBar; }
    LeftSideIcons *navigation() const { return m_navigation; }
    QWidget *assetsColumn() const { return m_assets; }
    QWidget *notesColumn() const { return m_notes; }
    QWidget *mainSection() const { return m_main; }
    QString pageName() const { return m_pageName; }

    // The drawers, as the navigation column opens them.
    void openAssetsDrawer();
    void openEndDrawer();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void redraw();
    void placeColumns();
    void attachKey();

    std::shared_ptr<ProfileController> m_profile;
    std::shared_ptr<DepartmentController> m_departments;
    std::shared_ptr<ProjectController> m_projects;
    QString m_projectId;
    QString m_uid;
    QString m_pageName;
    QStackedLayout *m_stack = nullptr;
    LoadingIndicator *m_loading = nullptr;
    QWidget *m_frame = nullptr;
    QVBoxLayout *m_frameLayout = nullptr;
    TitleBar *m_titleBar = nullptr;
    LeftSideIcons *m_navigation = nullptr;
    QWidget *m_assets = nullptr;
    QWidget *m_main = nullptr;
    QWidget *m_notes = nullptr;
};

} // namespace velmo

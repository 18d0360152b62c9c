#pragma once

#include "departments/grid_screen_frame.h"
#include "models/project.h"
#include "projects/project_sections.h"

#include <memory>

namespace velmo {

class DepartmentController;
class Navigator;
class ProfileController;
class ProjectController;

// The projects of one department in sections by category (sorted ignoring case,
// the most recently opened project first), a search by title, and the plus icon
// that creates a project. Tapping a tile records the project as the last opened
// one and opens its dashboard.
class ProjectsGrid : public GridScreenFrame {
    Q_OBJECT
public:
    explicit ProjectsGrid(const QString &departmentId, QWidget *parent = nullptr);

    static void registerRoute(Navigator &navigator);

    QString departmentId() const { return m_departmentId; }
    const QList<ProjectSection> &shownSections() const { return m_shown; }
    QWidget *headingRow() const { return m_headingRow; }

    // Opens the project of a tile, as a tap does.
    void openProject(const Project &project);

protected:
    void redraw() override;

private:
    void onSearchTextChanged(const QString &text);
    void redrawHeading();
    void showPlusPopup();

    std::shared_ptr<ProfileController> m_profile;
    std::shared_ptr<DepartmentController> m_departments;
    std::shared_ptr<ProjectController> m_projects;
    QString m_departmentId;
    QString m_uid;
    QWidget *m_headingRow = nullptr;
    class DepartmentHeadingIcon *m_headingIcon = nullptr;
    class AutoSizeText *m_headingText = nullptr;
    QList<ProjectSection> m_shown;
    // What m_shown was built from.
    QList<Project> m_builtFrom;
    QString m_builtForSearch;
    QList<QString> m_builtForCategories;
};

} // namespace velmo

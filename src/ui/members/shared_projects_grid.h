#pragma once

#include "controllers/shared_projects_controller.h"
#include "departments/grid_screen_frame.h"
#include "projects/project_sections.h"

#include <QHash>

#include <memory>

namespace velmo {

class DepartmentController;
class Navigator;
class ProfileController;
class ProjectController;

// The projects other users have shared with the signed-in user, in sections by
// category as on a department's projects screen, with a search by title. Opening
// one works as from a department: it is recorded as the last opened project
// (under its own department id) and its dashboard opens.
class SharedProjectsGrid : public GridScreenFrame {
    Q_OBJECT
public:
    // The route of this screen.
    static const QString kRoute;

    explicit SharedProjectsGrid(QWidget *parent = nullptr);

    static void registerRoute(Navigator &navigator);

    const QList<ProjectSection> &shownSections() const { return m_shown; }
    // Opens the project of a tile, as a tap does.
    void openProject(const Project &project);

protected:
    void redraw() override;

private:
    std::shared_ptr<ProfileController> m_profile;
    std::shared_ptr<DepartmentController> m_departments;
    std::shared_ptr<ProjectController> m_projects;
    std::shared_ptr<SharedProjectsController> m_shared;
    QString m_uid;
    QString m_search;
    bool m_atTop = true;
    class AutoSizeText *m_heading = nullptr;
    QList<ProjectSection> m_shown;
    // What m_shown was built from.
    QList<SharedProject> m_builtFrom;
    QString m_builtForSearch;
    // The department of each shown project, by project id.
    QHash<QString, QString> m_departmentOf;
};

// The search results: the categories of the projects whose title contains the
// search text (case-insensitive), in order of first occurrence, each holding its
// matching projects in list order.
QList<ProjectSection> searchedSections(const QList<Project> &projects, const QString &search);

} // namespace velmo

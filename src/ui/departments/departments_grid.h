#pragma once

#include "departments/grid_screen_frame.h"
#include "models/department.h"

#include <memory>

namespace velmo {

class DepartmentController;
class Navigator;
class ProfileController;
class ProjectController;
class SharedProjectsController;

// The home screen after sign-in: the signed-in user's departments as tiles,
// oldest first, a search by title, and the plus icon that creates a department.
// Tapping a tile opens that department's projects.
class DepartmentsGrid : public GridScreenFrame {
    Q_OBJECT
public:
    explicit DepartmentsGrid(QWidget *parent = nullptr);

    static void registerRoute(Navigator &navigator);

    QString uid() const { return m_uid; }
    // The departments the grid shows now.
    const QList<Department> &shownDepartments() const { return m_shown; }

protected:
    void redraw() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void onSearchTextChanged(const QString &text);
    void openDepartment(int index);

    std::shared_ptr<ProfileController> m_profile;
    std::shared_ptr<DepartmentController> m_departments;
    std::shared_ptr<ProjectController> m_projects;
    std::shared_ptr<SharedProjectsController> m_shared;
    QString m_uid;
    class AutoSizeText *m_heading = nullptr;
    QList<Department> m_shown;
    bool m_sharedTileShown = false;
};

} // namespace velmo

/*
 * Fills the navigator with the screens it can open. The splash screen's factory is written out
 * here, while the other screens add themselves through static functions of their own classes, so a
 * new screen needs one more call in this list.
 */
#include "startup/route_table.h"

#include "auth/auth_screen.h"
#include "dashboard/project_dashboard.h"
#include "departments/departments_grid.h"
#include "members/project_members_list.h"
#include "members/shared_projects_grid.h"
#include "profile/end_drawer_widget.h"
#include "projects/projects_grid.h"
#include "shell/navigator.h"
#include "startup/splash_screen.h"
#include "timeline/timeline.h"

namespace velmo {

void registerRoutes(Navigator &navigator)
{
    // The factory ignores the route's arguments and returns a new widget without a parent.
    navigator.registerRoute(routes::splash, [](const QVariantMap &) -> QWidget * { return new SplashScreen; });
    // Each screen adds its route here.
    AuthScreen::registerRoute(navigator);
    // Unlike its neighbours, this call is not given the navigator.
    EndDrawerWidget::install();
    DepartmentsGrid::registerRoute(navigator);
    ProjectsGrid::registerRoute(navigator);
    ProjectDashboard::registerRoute(navigator);
    ProjectMembersList::registerRoute(navigator);
    SharedProjectsGrid::registerRoute(navigator);
    Timeline::registerRoute(navigator);
}

} // namespace velmo

/*
 * Fills the navigator with the screen factories. It has to run before the first replaceAll() or
 * push(), because the navigator changes nothing for a route it does not know.
 */
#include "app/route_table.h"

#include "app/splash_screen.h"
#include "pages/auth/auth_screen.h"
#include "pages/departments_grid.h"
#include "pages/gantt_chart/timeline.h"
#include "pages/project_dashboard.h"
#include "pages/projects_grid.h"
#include "shell/navigator.h"
#include "widgets/end_drawer_widget.h"

namespace velmo {

void registerRoutes(Navigator &navigator)
{
    navigator.registerRoute(routes::splash, [](const QVariantMap &) -> QWidget * { return new SplashScreen; });
    // Each screen adds its route here.
    AuthScreen::registerRoute(navigator);
    // Takes no navigator, unlike its neighbours: the drawer is installed here and not registered
    // as a route.
    EndDrawerWidget::install();
    DepartmentsGrid::registerRoute(navigator);
    ProjectsGrid::registerRoute(navigator);
    ProjectDashboard::registerRoute(navigator);
    Timelinee::registerRoute(navigator);
}

} // namespace velmo

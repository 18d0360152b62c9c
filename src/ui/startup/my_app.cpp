/*
 * Builds the application in dependency order: theme and services first, then the window and the
 * routes, and finally the stored theme and the splash route.
 */
#include "startup/my_app.h"

#include "shell/main_window.h"
#include "shell/navigator.h"
#include "startup/app_theme.h"
#include "startup/desktop_services.h"
#include "startup/my_custom_scroll_behavior.h"
#include "startup/route_table.h"
#include "state/service_locator.h"

namespace velmo {

namespace {
MyApp *s_instance = nullptr;
} // namespace

MyApp::MyApp(std::shared_ptr<Preferences> preferences, QObject *parent)
    : QObject(parent), m_theme(std::make_shared<AppTheme>(std::move(preferences)))
{
    s_instance = this;
    registerDesktopServices(m_theme);
    m_scrollBehavior = std::make_unique<MyCustomScrollBehavior>();
    m_window = std::make_unique<MainWindow>();
    registerRoutes(Navigator::instance());
    m_theme->applyStoredChoice();
    Navigator::instance().replaceAll(routes::splash);
}

MyApp::~MyApp()
{
    // The window is destroyed first, while the theme and the registered services still exist.
    m_window.reset();
    // The entry is removed only if it is still this object's theme, so a later replacement
    // survives.
    if (ServiceLocator::instance().find<ThemeService>() == m_theme)
        ServiceLocator::instance().remove<ThemeService>();
    if (s_instance == this)
        s_instance = nullptr;
}

MyApp *MyApp::instance()
{
    return s_instance;
}

} // namespace velmo

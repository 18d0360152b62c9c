/*
 * Builds the application root and keeps the palette, the AuthController flag and the stored
 * preference in step. The constructor publishes the instance, creates the window, registers the
 * routes, applies the stored theme and then opens the splash screen. Both theme paths end in
 * setThemeMode(), which swaps the palette before it emits the signal.
 */
#include "app/my_app.h"

#include "app/my_custom_scroll_behavior.h"
#include "app/route_table.h"
#include "config/preferences.h"
#include "controllers/auth_controller.h"
#include "shell/main_window.h"
#include "shell/navigator.h"
#include "shell/snack_bar_view.h"
#include "state/service_locator.h"

#include <QApplication>

namespace velmo {

namespace {
MyApp *s_instance = nullptr;
} // namespace

MyApp::MyApp(std::shared_ptr<Preferences> preferences, QObject *parent)
    : QObject(parent), m_preferences(std::move(preferences)), m_systemPalette(QApplication::palette())
{
    // Set before the window is built, so code run by the steps below can already reach instance();
    // window() is still null until the MainWindow exists.
    s_instance = this;
    m_scrollBehavior = std::make_unique<MyCustomScrollBehavior>();
    m_window = std::make_unique<MainWindow>();
    registerRoutes(Navigator::instance());
    installSnackBarPresenter();
    // Comes before replaceAll(), so the splash screen is built with the stored theme in place.
    applyStoredTheme();
    Navigator::instance().replaceAll(routes::splash);
}

MyApp::~MyApp()
{
    // The window goes first, while instance() and the other members are still valid.
    m_window.reset();
    if (m_mode != ThemeMode::System)
        QApplication::setPalette(m_systemPalette);
    if (s_instance == this)
        s_instance = nullptr;
}

MyApp *MyApp::instance()
{
    return s_instance;
}

void MyApp::applyStoredTheme()
{
    const auto auth = ServiceLocator::instance().find<AuthController>();
    const std::optional<bool> stored = m_preferences ? m_preferences->theme() : std::nullopt;
    if (!stored)
        return;
    // The flag changes before the signal goes out, so a slot of themeModeChanged that reads it
    // gets the new value.
    if (auth)
        auth->isDarkMode = *stored;
    setThemeMode(*stored ? ThemeMode::Dark : ThemeMode::Light);
}

void MyApp::applyTheme(bool dark)
{
    if (const auto auth = ServiceLocator::instance().find<AuthController>())
        auth->isDarkMode = dark;
    if (m_preferences)
        m_preferences->setTheme(dark);
    setThemeMode(dark ? ThemeMode::Dark : ThemeMode::Light);
}

void MyApp::setThemeMode(ThemeMode mode)
{
    m_mode = mode;
    switch (mode) {
    case ThemeMode::System:
        QApplication::setPalette(m_systemPalette);
        break;
    case ThemeMode::Light:
        QApplication::setPalette(lightTheme().palette);
        break;
    case ThemeMode::Dark:
        QApplication::setPalette(darkTheme().palette);
        break;
    }
    Q_EMIT themeModeChanged(mode);
}

} // namespace velmo

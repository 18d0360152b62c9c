#pragma once

#include "app/themes.h"

#include <QObject>
#include <QPalette>

#include <memory>

namespace velmo {

class MainWindow;
class MyCustomScrollBehavior;
class Preferences;

// The application root: the window with its screen stack (starting at the
// splash screen), the two themes and the theme mode, and the scroll behaviour.
// Created once the platform is open and the AuthController is registered.
class MyApp : public QObject {
    Q_OBJECT
public:
    // Builds the window, applies the stored "theme" and shows the splash screen
    // in it (the window itself is shaped and shown by the start-up sequence).
    explicit MyApp(std::shared_ptr<Preferences> preferences, QObject *parent = nullptr);
    ~MyApp() override;

    // The running root, or null.
    static MyApp *instance();

    MainWindow *window() const { return m_window.get(); }
    ThemeMode themeMode() const { return m_mode; }

    // The dark-mode switch: sets AuthController::isDarkMode, stores "theme" and
    // switches the application to the dark or light theme.
    void applyTheme(bool dark);

Q_SIGNALS:
    void themeModeChanged(velmo::ThemeMode mode);

private:
    // Once per run: a stored "theme" sets isDarkMode and the theme mode;
    // without one nothing changes (the theme follows the system).
    void applyStoredTheme();
    void setThemeMode(ThemeMode mode);

    std::shared_ptr<Preferences> m_preferences;
    QPalette m_systemPalette;
    ThemeMode m_mode = ThemeMode::System;
    std::unique_ptr<MyCustomScrollBehavior> m_scrollBehavior;
    std::unique_ptr<MainWindow> m_window;
};

} // namespace velmo

#pragma once


#include <QObject>

#include <memory>

namespace velmo {

class AppTheme;
class MainWindow;
class MyCustomScrollBehavior;
class Preferences;

// The application root: the window with its screen stack (starting at the
// splash screen), the theme, the desktop's services for the controllers (snack
// bars, navigation, file picking, theme) and the scroll behaviour. Created once
// the platform is open and the AuthController is registered.
class MyApp : public QObject {
    Q_OBJECT
public:
    // Registers the services, builds the window, applies the stored "theme" and
    // shows the splash screen in it (the window itself is shaped and shown by the
    // start-up sequence).
    explicit MyApp(std::shared_ptr<Preferences> preferences, QObject *parent = nullptr);
    ~MyApp() override;

    // The running root, or null.
    static MyApp *instance();

    MainWindow *window() const { return m_window.get(); }
    AppTheme &theme() const { return *m_theme; }

private:
    std::shared_ptr<AppTheme> m_theme;
    std::unique_ptr<MyCustomScrollBehavior> m_scrollBehavior;
    std::unique_ptr<MainWindow> m_window;
};

} // namespace velmo

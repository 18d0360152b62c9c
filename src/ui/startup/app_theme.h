#pragma once

#include "services/theme_service.h"
#include "startup/themes.h"

#include <QObject>
#include <QPalette>

#include <memory>

namespace velmo {

class Preferences;

// The program's dark mode: the flag views observe, the palette of the whole
// application and the stored "theme" preference, kept together.
class AppTheme : public QObject, public ThemeService {
    Q_OBJECT
public:
    explicit AppTheme(std::shared_ptr<Preferences> preferences, QObject *parent = nullptr);
    // Gives the application back the palette it had when this was created.
    ~AppTheme() override;

    const Rx<bool> &darkMode() const override { return m_dark; }
    // Sets the flag, stores "theme" and switches the application's palette.
    void setDarkMode(bool dark) override;

    // Once per run: a stored "theme" sets the flag and the theme mode; without
    // one nothing changes (the palette follows the system).
    void applyStoredChoice();

    ThemeMode mode() const { return m_mode; }

Q_SIGNALS:
    void modeChanged(velmo::ThemeMode mode);

private:
    void setMode(ThemeMode mode);

    std::shared_ptr<Preferences> m_preferences;
    QPalette m_systemPalette;
    ThemeMode m_mode = ThemeMode::System;
    Rx<bool> m_dark{false};
};

} // namespace velmo

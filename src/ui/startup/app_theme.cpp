/*
 * Keeps the dark flag, the stored preference and the application palette in step, with both public
 * ways of choosing a theme ending in setMode().
 */
#include "startup/app_theme.h"

#include "config/preferences.h"

#include <QApplication>

namespace velmo {

// The palette is captured here, before this object replaces it, so the QApplication must already
// exist.
AppTheme::AppTheme(std::shared_ptr<Preferences> preferences, QObject *parent)
    : QObject(parent), m_preferences(std::move(preferences)), m_systemPalette(QApplication::palette())
{
}

AppTheme::~AppTheme()
{
    if (m_mode != ThemeMode::System)
        QApplication::setPalette(m_systemPalette);
}

void AppTheme::applyStoredChoice()
{
    const std::optional<bool> stored = m_preferences ? m_preferences->theme() : std::nullopt;
    if (!stored)
        return;
    // Sets the flag directly rather than through setDarkMode(), which would write the value just
    // read back to the preferences.
    m_dark = *stored;
    setMode(*stored ? ThemeMode::Dark : ThemeMode::Light);
}

void AppTheme::setDarkMode(bool dark)
{
    m_dark = dark;
    if (m_preferences)
        m_preferences->setTheme(dark);
    setMode(dark ? ThemeMode::Dark : ThemeMode::Light);
}

void AppTheme::setMode(ThemeMode mode)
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
    Q_EMIT modeChanged(mode);
}

} // namespace velmo

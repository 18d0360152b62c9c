#pragma once

#include "constants/box_decorations.h"

#include <QColor>

#include <functional>

class QObject;

namespace velmo {

// The dark-mode flag of the registered AuthController; false when none is registered.
bool isDarkTheme();

// Body text and default icon colour: the grey in the light theme, white at 60 % in the dark one.
QColor themeTextColor(bool dark);
QColor themeTextColor();
QColor themeIconColor();
// The theme box decoration: darkThemeBoxDecoration in dark mode, else lightThemeBoxDecoration.
const BoxDecoration &themeBoxDecoration(bool dark);
const BoxDecoration &themeBoxDecoration();
// Background of the title bars.
QColor titleBarColor(bool dark);
// Background of drawers and of the navigation column on the dark/light screens.
QColor drawerColor(bool dark);
// Background of the screens.
QColor scaffoldColor(bool dark);
// Background of dialogs and cards.
QColor dialogColor(bool dark);

// Calls fn whenever the dark-mode flag changes, until context is destroyed.
// Does nothing when no AuthController is registered.
void observeTheme(QObject *context, std::function<void()> fn);

} // namespace velmo

#pragma once

#include "constants/box_decorations.h"

#include <QColor>

namespace velmo {

// Body text and default icon colour: the grey in the light theme, white at 60 % in the dark one.
QColor themeTextColor(bool dark);
// The theme box decoration: darkThemeBoxDecoration in dark mode, else lightThemeBoxDecoration.
const BoxDecoration &themeBoxDecoration(bool dark);
// Background of the title bars.
QColor titleBarColor(bool dark);
// Background of drawers and of the navigation column on the dark/light screens.
QColor drawerColor(bool dark);
// Background of the screens.
QColor scaffoldColor(bool dark);
// Background of dialogs and cards.
QColor dialogColor(bool dark);

} // namespace velmo

#pragma once

#include <QColor>
#include <QPalette>

namespace velmo {

// Follow the system until the stored choice is applied or the user flips the switch.
enum class ThemeMode { System, Light, Dark };

// One of the application's two themes, both built on customSwatch: the palette
// the widgets draw with, plus the colours Qt's palette has no role for.
struct Theme {
    bool dark = false;
    QPalette palette;
    QColor iconColor;
    QColor bodyTextColor;
};

const Theme &lightTheme();
const Theme &darkTheme();

} // namespace velmo

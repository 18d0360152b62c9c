#pragma once

#include "constants/colors.h"

#include <QColor>

namespace velmo {

// Icon and background of a title-bar button; the background is transparent
// unless the mouse is over the button or presses it.
struct WindowButtonColors {
    QColor icon;
    QColor mouseOver;
    QColor mouseDown;
    QColor iconMouseOver;
    QColor iconMouseDown;
};

// Minimise and maximise.
inline const WindowButtonColors titleBarButtonColors{
    colors::white, colors::accent, colors::darkAccent, colors::white, colors::white};
// Close.
inline const WindowButtonColors titleBarClosingButtonColors{
    colors::white, colors::error, QColor::fromRgba(0xFFD32F2F), colors::white, colors::white};

} // namespace velmo

#pragma once

#include <QWidget>

namespace velmo {

// Whether a control should show that it has the focus: only after the keyboard
// moved the focus (not when a click or the window's activation gave it).
inline bool showsFocusRing(const QWidget *widget)
{
    return widget->hasFocus() && widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

} // namespace velmo

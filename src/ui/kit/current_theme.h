#pragma once

#include "constants/theme.h"

#include <QColor>

#include <functional>

class QObject;

namespace velmo {

// The dark-mode flag of the registered theme service; false when none is registered.
bool isDarkTheme();

// The colours and decoration of the theme that is on now.
QColor themeTextColor();
QColor themeIconColor();
const BoxDecoration &themeBoxDecoration();

// Calls fn whenever the dark-mode flag changes, until context is destroyed.
// Does nothing when no theme service is registered.
void observeTheme(QObject *context, std::function<void()> fn);

} // namespace velmo

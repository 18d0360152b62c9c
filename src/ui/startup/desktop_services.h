#pragma once

#include <memory>

namespace velmo {

class ThemeService;

// Registers, permanently, what the desktop provides to the controllers: snack
// bars on the window's overlay host, the navigator, the file dialog and, when
// given, the theme (replacing a theme registered before).
void registerDesktopServices(std::shared_ptr<ThemeService> theme);

} // namespace velmo

#pragma once

#include "state/rx.h"

namespace velmo {

// The one owner of dark mode. The desktop registers its implementation in the
// service locator at start-up; it applies the choice to the whole program and
// stores it in the "theme" preference.
class ThemeService {
public:
    virtual ~ThemeService() = default;

    // Whether the dark theme is on; views observe it to redraw.
    virtual const Rx<bool> &darkMode() const = 0;
    // The dark-mode switch: turns the dark theme on or off and stores the choice.
    virtual void setDarkMode(bool dark) = 0;
};

} // namespace velmo

/*
 * Looks up the theme service on each call and caches nothing, so the getters reflect the flag at
 * the moment of calling. The colour and decoration getters all go through isDarkTheme(), and so
 * pass false without a service.
 */
#include "kit/current_theme.h"

#include "services/theme_service.h"
#include "state/service_locator.h"

namespace velmo {

bool isDarkTheme()
{
    const auto theme = ServiceLocator::instance().find<ThemeService>();
    return theme && theme->darkMode()();
}

QColor themeTextColor()
{
    return themeTextColor(isDarkTheme());
}

QColor themeIconColor()
{
    return themeTextColor();
}

const BoxDecoration &themeBoxDecoration()
{
    return themeBoxDecoration(isDarkTheme());
}

void observeTheme(QObject *context, std::function<void()> fn)
{
    if (const auto theme = ServiceLocator::instance().find<ThemeService>())
        theme->darkMode().observe(context, std::move(fn));
}

} // namespace velmo

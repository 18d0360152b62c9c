/*
 * Picks colours and decorations by the dark-mode flag. The overloads without an argument read the
 * flag at the moment of the call and return a plain value, so a widget that keeps one has to ask
 * again from observeTheme().
 */
#include "constants/theme.h"

#include "constants/colors.h"
#include "controllers/auth_controller.h"

namespace velmo {

bool isDarkTheme()
{
    const auto auth = AuthController::instance();
    return auth && auth->isDarkMode();
}

QColor themeTextColor(bool dark)
{
    return dark ? colors::white60 : colors::grey;
}

QColor themeTextColor()
{
    return themeTextColor(isDarkTheme());
}

QColor themeIconColor()
{
    return themeTextColor();
}

const BoxDecoration &themeBoxDecoration(bool dark)
{
    return dark ? darkThemeBoxDecoration : lightThemeBoxDecoration;
}

const BoxDecoration &themeBoxDecoration()
{
    return themeBoxDecoration(isDarkTheme());
}

QColor titleBarColor(bool dark)
{
    // fromRgba() reads 0xAARRGGBB, so the leading FF makes the colour opaque.
    return dark ? QColor::fromRgba(0xFF212121) : colors::grey;
}

QColor drawerColor(bool dark)
{
    return dark ? QColor::fromRgba(0xFF303030) : colors::white;
}

QColor scaffoldColor(bool dark)
{
    return dark ? QColor::fromRgba(0xFF303030) : QColor::fromRgba(0xFFFAFAFA);
}

QColor dialogColor(bool dark)
{
    return dark ? QColor::fromRgba(0xFF424242) : colors::white;
}

void observeTheme(QObject *context, std::function<void()> fn)
{
    // Binds to the controller registered now; one registered later is not observed by this call.
    if (const auto auth = AuthController::instance())
        auth->isDarkMode.observe(context, std::move(fn));
}

} // namespace velmo

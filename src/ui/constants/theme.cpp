/*
 * Maps the dark flag to the colours and box decoration of a theme. Nothing is remembered here, so
 * callers must ask again after a theme switch, as TitleBar does whenever it paints.
 */
#include "constants/theme.h"

#include "constants/colors.h"

namespace velmo {

QColor themeTextColor(bool dark)
{
    return dark ? colors::white60 : colors::grey;
}

const BoxDecoration &themeBoxDecoration(bool dark)
{
    return dark ? darkThemeBoxDecoration : lightThemeBoxDecoration;
}

QColor titleBarColor(bool dark)
{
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

} // namespace velmo

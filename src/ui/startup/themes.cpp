/*
 * Builds the light and the dark theme from the shared colour functions. buildTheme wraps the
 * palette from buildPalette together with the icon and body text colours, and the two accessors
 * each keep one finished theme for the whole run.
 */
#include "startup/themes.h"

#include "constants/colors.h"
#include "constants/theme.h"

namespace velmo {

namespace {

QPalette buildPalette(bool dark)
{
    const QColor text = themeTextColor(dark);
    const QColor background = scaffoldColor(dark);
    const QColor surface = dialogColor(dark);
    // Buttons take the dialog colour in the dark theme but the window background in the light one.
    const QColor button = dark ? dialogColor(true) : scaffoldColor(false);

    QPalette p;
    p.setColor(QPalette::Window, background);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, surface);
    // lighter(115) multiplies the colour's brightness by 1.15, so a value of 40 becomes 46. The
    // light theme uses the background colour instead.
    p.setColor(QPalette::AlternateBase, dark ? surface.lighter(115) : background);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::PlaceholderText, colors::customSwatch(500));
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, colors::white);
    p.setColor(QPalette::Highlight, colors::customSwatch(900));
    p.setColor(QPalette::HighlightedText, colors::white);
    p.setColor(QPalette::ToolTipBase, colors::customSwatch(900));
    p.setColor(QPalette::ToolTipText, colors::white);
    p.setColor(QPalette::Link, colors::customSwatch(900));
    p.setColor(QPalette::LinkVisited, colors::customSwatch(700));
    p.setColor(QPalette::Light, dark ? surface.lighter(150) : colors::white);
    p.setColor(QPalette::Midlight, dark ? surface.lighter(125) : background);
    p.setColor(QPalette::Mid, colors::customSwatch(400));
    p.setColor(QPalette::Dark, colors::customSwatch(700));
    p.setColor(QPalette::Shadow, colors::customSwatch(900).darker(200));
    QColor disabled = text;
    // Halves the opacity: fully opaque text, 1.0, becomes 0.5.
    disabled.setAlphaF(text.alphaF() * 0.5);
    // The calls above set a role for all colour groups at once, so the disabled group has to be
    // overridden after them or it would be overwritten.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    return p;
}

Theme buildTheme(bool dark)
{
    Theme t;
    t.dark = dark;
    t.palette = buildPalette(dark);
    t.iconColor = themeTextColor(dark);
    t.bodyTextColor = themeTextColor(dark);
    return t;
}

} // namespace

const Theme &lightTheme()
{
    // Built on the first call and then kept, so the returned reference stays valid and repeated
    // calls cost nothing.
    static const Theme theme = buildTheme(false);
    return theme;
}

const Theme &darkTheme()
{
    static const Theme theme = buildTheme(true);
    return theme;
}

} // namespace velmo

#pragma once

#include <QFont>
#include <QString>

namespace velmo {

// Loads the fonts compiled into the resources (":/fonts/*.ttf"). Safe to call
// more than once; the font functions below call it themselves.
void loadFonts();

// Sizes are logical pixels; weights are the CSS numbers (400 regular ... 800 extra bold).
QFont montserrat(qreal size, int weight = 600, qreal letterSpacing = 0);
QFont comfortaa(qreal size, int weight = 400, qreal letterSpacing = 0);
QFont materialIcons(qreal size);

// The family names as the font files report them (empty when the file is missing).
QString montserratFamily(int weight = 400);
QString comfortaaFamily(int weight = 400);
QString materialIconsFamily();

} // namespace velmo

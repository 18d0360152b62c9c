#pragma once

#include "kit/auto_size_text.h"

#include <QStringList>

namespace velmo {

// The narrowest tile width, at most maxWidth, at which every title reads whole
// (see AutoSizeText::narrowestWholeWidth) in a tile that spends chrome of its
// width on other things (icon, padding). 0 without titles.
int neededTileWidth(const QStringList &titles, const AutoSizeTextStyle &style, int chrome, int maxWidth);

} // namespace velmo

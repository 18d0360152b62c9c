#include "kit/tile_width.h"

#include <algorithm>

namespace velmo {

int neededTileWidth(const QStringList &titles, const AutoSizeTextStyle &style, int chrome, int maxWidth)
{
    const int room = std::max(1, maxWidth - chrome);
    int need = 0; // text width every title so far reads whole at
    for (const QString &title : titles) {
        // Most titles read whole at what the others already need: one fit each.
        if (need > 0 && AutoSizeText::drawsWholeAt(title, style, need))
            continue;
        need = std::max(need, AutoSizeText::narrowestWholeWidth(title, style, room));
        if (need >= room)
            break;
    }
    return titles.isEmpty() ? 0 : std::min(maxWidth, chrome + need);
}

} // namespace velmo

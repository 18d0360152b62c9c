#pragma once

#include "board/task_card.h"

#include <QList>
#include <QRectF>

class QPainter;

namespace velmo {

struct TextBlock;

// deliverablesGrid: the deliverables of an expanded card as a non-scrolling grid
// of square tiles at most 100 px wide, 30 px apart, in list order. Each tile is a
// rounded accent box with the file name in white; a tap opens the file with
// downloadFile.
namespace deliverablesGrid {

// The tiles' rectangles for count tiles in a grid of the given width, relative to
// the grid's top left.
QList<QRectF> tileRects(int count, qreal width);
// The grid's height for count tiles.
qreal height(int count, qreal width);
// The file name broken into the tile's lines.
TextBlock tileName(const QString &filename, const QRectF &tile);

void paint(QPainter &painter, const QList<QRectF> &tiles, const QList<TextBlock> &names);

} // namespace deliverablesGrid

} // namespace velmo

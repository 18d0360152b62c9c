/*
 * Computes and paints a grid of square tiles without any widgets. Positions, total height and
 * painting are separate calls, so callers must use the same count and width for tileRects() and
 * height() for the results to agree.
 */
#include "board/deliverables_grid.h"

#include "board/task_card_layout.h"
#include "constants/colors.h"
#include "constants/task_board_style.h"

#include <QPainter>

#include <cmath>

namespace velmo::deliverablesGrid {

namespace {

// Rounds up, so tiles shrink to fit one more column: with a limit of 100 and spacing of 30, a
// width of 400 gives 400 / 130 = 3.08, hence 4 columns of (400 - 90) / 4 = 77.5.
int columnCount(qreal width)
{
    return qMax(1, static_cast<int>(std::ceil(width / (board::tileMaxWidth + board::tileSpacing))));
}

qreal tileSide(qreal width)
{
    const int columns = columnCount(width);
    return qMax<qreal>(1, (width - board::tileSpacing * (columns - 1)) / columns);
}

} // namespace

QList<QRectF> tileRects(int count, qreal width)
{
    QList<QRectF> rects;
    rects.reserve(count);
    const int columns = columnCount(width);
    const qreal side = tileSide(width);
    for (int i = 0; i < count; ++i) {
        const int row = i / columns;
        const int column = i % columns;
        rects.append(QRectF(column * (side + board::tileSpacing), row * (side + board::tileSpacing), side, side));
    }
    return rects;
}

qreal height(int count, qreal width)
{
    if (count <= 0)
        return 0;
    const int columns = columnCount(width);
    // Rounds up to count a part-filled last row: 5 tiles in 4 columns make 2 rows.
    const int rows = (count + columns - 1) / columns;
    return rows * tileSide(width) + (rows - 1) * board::tileSpacing;
}

TextBlock tileName(const QString &filename, const QRectF &tile)
{
    const qreal inner = qMax<qreal>(1, tile.width() - 2 * board::tilePadding);
    TextBlock block = TextBlock::make(filename, cardfonts::tile(), inner, board::tileLines, Qt::AlignHCenter);
    // Centres the block vertically on the tile, whatever number of lines the name took.
    block.moveTo(tile.left() + board::tilePadding, tile.center().y() - block.height() / 2);
    return block;
}

void paint(QPainter &painter, const QList<QRectF> &tiles, const QList<TextBlock> &names)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors::accent);
    for (const QRectF &tile : tiles)
        painter.drawRoundedRect(tile, board::tileRadius, board::tileRadius);
    // Names come after all the tiles, so no tile covers a name.
    painter.setPen(colors::white);
    for (const TextBlock &name : names)
        name.draw(painter);
    painter.restore();
}

} // namespace velmo::deliverablesGrid

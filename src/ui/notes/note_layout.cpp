/*
 * Turns a comment record into the strings a note shows, then into rectangles and text blocks for
 * one item width. fromComment() fills a NoteCard, compute() stacks header, text and file tiles
 * from that card, and hitTest() answers from the finished geometry. estimateHeight() walks the
 * same vertical steps without laying the text out, so a change of spacing in one of the two
 * belongs in the other as well. Positions are relative to the note's own top left corner.
 */
#include "notes/note_layout.h"

#include "constants/notes_style.h"
#include "kit/fonts.h"
#include "models/note_texts.h"

#include <QFontMetricsF>

#include <cmath>

namespace velmo {

using namespace Qt::StringLiterals;

namespace notefonts {
// Like the other fonts here, it is built on the first call and then kept, so callers may hold the
// reference.
const QFont &username()
{
    static const QFont f = montserrat(notes::usernameSize, notes::usernameWeight);
    return f;
}
const QFont &time()
{
    static const QFont f = montserrat(notes::timeSize, 600);
    return f;
}
const QFont &text()
{
    static const QFont f = montserrat(notes::textSize, notes::textWeight);
    return f;
}
const QFont &tileName()
{
    static const QFont f = montserrat(notes::tileNameSize, 600);
    return f;
}
const QFont &tileSize()
{
    static const QFont f = montserrat(notes::tileSizeTextSize, 500);
    return f;
}
const QFont &progress()
{
    static const QFont f = montserrat(notes::progressTextSize, 700);
    return f;
}
const QFont &avatarLetter()
{
    static const QFont f = montserrat(notes::avatarLetterSize, 600);
    return f;
}
const QFont &icon()
{
    static const QFont f = materialIcons(notes::errorIconSize);
    return f;
}
} // namespace notefonts

NoteCard NoteCard::fromComment(const Comment &note, const QDate &today)
{
    NoteCard card;
    card.username = note.username.value_or(QString());
    card.text = note.comment.value_or(QString());
    // Without a creation time both strings stay empty, and spokenText() and compute() then leave
    // those parts out.
    if (note.createdAt) {
        card.time = noteTimeText(*note.createdAt);
        card.date = noteDateText(*note.createdAt, today);
    }
    // A missing type counts as a note with files, since the empty string differs from "text".
    card.hasFileGrid = note.type.value_or(QString()) != "text"_L1;
    if (card.hasFileGrid && note.fileNameAndDownloadUrl) {
        const QVariantMap &map = *note.fileNameAndDownloadUrl;
        card.files.reserve(map.size());
        // QVariantMap iterates in key order, so the tiles come out sorted by file name, whatever
        // order they were added in.
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            // A value that is not text gives a tile without an address.
            const QString url = it->typeId() == QMetaType::QString ? it->toString() : QString();
            card.files.append(NoteFile{it.key(), url, filePictureFor(it.key())});
        }
    }
    return card;
}

// Joins only the parts that are there, so no stray separators are read out. A note by "user"
// without a date, with the text "Hi" and two files, gives "user, 3:05 pm: Hi. Files: a.pdf,
// b.png".
QString NoteCard::spokenText() const
{
    QString spoken = username;
    if (!time.isEmpty())
        spoken += u", "_s + time;
    if (!date.isEmpty())
        spoken += u", "_s + date;
    if (!text.isEmpty())
        spoken += u": "_s + text;
    if (!files.isEmpty()) {
        QStringList names;
        for (const NoteFile &f : files)
            names.append(f.name);
        spoken += (files.size() == 1 ? u". File: "_s : u". Files: "_s) + names.join(u", "_s);
    }
    return spoken;
}

namespace {

struct Columns {
    qreal bodyX = 0;
    qreal bodyWidth = 1;
};

Columns columnsFor(int width)
{
    Columns c;
    c.bodyX = notes::avatarSide + notes::avatarGap;
    // Never below 1, so a very narrow view still gives TextBlock::make() and tileCells() a
    // positive width.
    c.bodyWidth = qMax<qreal>(1, width - c.bodyX - 4);
    return c;
}

qreal lineHeightOf(const QFont &font)
{
    return std::ceil(QFontMetricsF(font).lineSpacing());
}

// Shared by compute() and estimateHeight(), so both start the text at the same y. The taller of
// the two fonts decides.
qreal headerHeight()
{
    static const qreal h = qMax(lineHeightOf(notefonts::username()), lineHeightOf(notefonts::time()));
    return h;
}

} // namespace

QList<QRectF> NoteLayout::tileCells(int count, qreal width)
{
    QList<QRectF> cells;
    if (count <= 0 || width <= 0)
        return cells;
    // Rounding up keeps each cell at or under tileMaxWidth while the columns fill the whole width.
    // If the limit were 150, a width of 400 would give 2.67, so 3 columns of 133.3 each.
    const int columns = qMax(1, int(std::ceil(width / notes::tileMaxWidth)));
    const qreal side = width / columns;
    cells.reserve(count);
    for (int i = 0; i < count; ++i)
        cells.append(QRectF((i % columns) * side, (i / columns) * side, side, side));
    return cells;
}

NoteLayout NoteLayout::compute(const NoteCard &card, int width)
{
    NoteLayout l;
    l.width = width;
    const Columns col = columnsFor(width);
    const qreal top = notes::noteMarginV;
    l.avatar = QRectF(0, top, notes::avatarSide, notes::avatarSide);

    // The header line: the name, three blanks and the time; the date at the right end.
    const qreal header = headerHeight();
    l.date = TextBlock::make(card.date, notefonts::time(), col.bodyWidth, 1, Qt::AlignRight);
    // The header is shared out from the right: the date first, then the time, and the name gets
    // what is left. With a body of 300, a date of 70 reserves 78 and a time of 60 leaves 162 for
    // the name. Without a date nothing is reserved.
    const qreal dateWidth = l.date.lines.isEmpty() ? 0 : l.date.lineWidths.first() + 8;
    l.time = TextBlock::make(card.time.isEmpty() ? QString() : u"   "_s + card.time, notefonts::time(),
                             qMax<qreal>(1, col.bodyWidth - dateWidth), 1);
    const qreal timeWidth = l.time.lines.isEmpty() ? 0 : l.time.lineWidths.first();
    l.username = TextBlock::make(card.username, notefonts::username(),
                                 qMax<qreal>(1, col.bodyWidth - dateWidth - timeWidth), 1);
    const qreal nameWidth = l.username.lines.isEmpty() ? 0 : l.username.lineWidths.first();
    l.username.moveTo(col.bodyX, top + (header - l.username.lineHeight) / 2);
    // Time and date sit on the name's baseline.
    const qreal baseline = l.username.rect.top() + l.username.baseline;
    // The time follows the name directly, so its box is cut to its own text; the three blanks in
    // front of it make the gap.
    l.time.rect.setWidth(timeWidth + 1);
    l.time.moveTo(col.bodyX + nameWidth, baseline - l.time.baseline);
    l.date.moveTo(col.bodyX, baseline - l.date.baseline);
    qreal y = top + header + notes::headerGap;

    l.text = TextBlock::make(card.text, notefonts::text(), col.bodyWidth, 0);
    l.text.moveTo(col.bodyX, y);
    y += l.text.height();

    if (card.hasFileGrid && !card.files.isEmpty()) {
        y += notes::filesGap;
        const QList<QRectF> cells = tileCells(int(card.files.size()), col.bodyWidth);
        const qreal nameLine = lineHeightOf(notefonts::tileName());
        const qreal sizeLine = lineHeightOf(notefonts::tileSize());
        l.tiles.reserve(cells.size());
        qreal bottom = y;
        for (int i = 0; i < cells.size(); ++i) {
            NoteTileLayout t;
            t.tile = cells.at(i).translated(col.bodyX, y);
            const QRectF inner = t.tile.adjusted(notes::tileInset, notes::tileInset, -notes::tileInset,
                                                 -notes::tileInset);
            const NoteFile &file = card.files.at(i);
            // A picture of the file itself fills the inside of the cell and gets no name or size
            // line. Other kinds give up two lines at the bottom for them, and the picture height
            // stops at 0 in a tiny cell.
            if (file.picture == FilePicture::Itself) {
                t.picture = inner;
            } else {
                t.picture = QRectF(inner.left(), inner.top(), inner.width(),
                                   qMax<qreal>(0, inner.height() - nameLine - sizeLine));
                t.name = TextBlock::make(file.name, notefonts::tileName(), inner.width(), 1);
                t.name.moveTo(inner.left(), t.picture.bottom());
                t.sizeLine = QRectF(inner.left(), t.picture.bottom() + nameLine, inner.width(), sizeLine);
            }
            // While uploading: the name over a progress bar, both centred in the cell.
            t.uploadingName = TextBlock::make(file.name, notefonts::tileName(), inner.width(), 2, Qt::AlignHCenter);
            // Name, gap and bar are centred as one block. With a name 32 high and a bar of 6 the
            // block is 46, so in an inner height of 100 it starts at 27 and the bar ends at 73.
            const qreal block = t.uploadingName.height() + 8 + notes::progressBarHeight;
            const qreal blockTop = inner.top() + (inner.height() - block) / 2;
            t.uploadingName.moveTo(inner.left(), blockTop);
            t.progressBar = QRectF(inner.left(), blockTop + t.uploadingName.height() + 8, inner.width(),
                                   notes::progressBarHeight);
            bottom = qMax(bottom, t.tile.bottom());
            l.tiles.append(t);
        }
        y = bottom;
    }
    // A short note is still as tall as its avatar, with the margin below. Rounding up keeps the
    // last fraction of a pixel inside the item.
    l.height = int(std::ceil(qMax(y, top + notes::avatarSide) + notes::noteMarginV));
    return l;
}

int NoteLayout::estimateHeight(const QString &text, int tiles, int width)
{
    static const qreal textLine = lineHeightOf(notefonts::text());
    // The average width is raised by 8 percent, so fewer characters are taken to fit on a line and
    // the guess leans towards more lines.
    static const qreal averageChar = QFontMetricsF(notefonts::text()).averageCharWidth() * 1.08;
    const Columns col = columnsFor(width);
    const qreal top = notes::noteMarginV;
    qreal y = top + headerHeight() + notes::headerGap;
    if (!text.isEmpty()) {
        const int perLine = qMax(1, int(col.bodyWidth / averageChar));
        int lines = 0;
        qsizetype start = 0;
        // The <= lets a trailing line break count as one more empty line: for "a\n" the second
        // pass starts at 2, equal to the size, and adds 1.
        while (start <= text.size()) {
            qsizetype end = text.indexOf(u'\n', start);
            if (end < 0)
                end = text.size();
            // Division rounded up, with at least one line for an empty paragraph. At 40 characters
            // per line, 85 characters give (85 + 39) / 40 = 3.
            lines += qMax<qsizetype>(1, (end - start + perLine - 1) / perLine);
            start = end + 1;
        }
        y += lines * textLine;
    }
    if (tiles > 0) {
        const QList<QRectF> cells = tileCells(tiles, col.bodyWidth);
        // last() needs a non-empty list, which tiles > 0 and a body width of at least 1 ensure.
        // The last cell is in the lowest row, so its bottom is the grid's height.
        y += notes::filesGap + cells.last().bottom();
    }
    return int(std::ceil(qMax(y, top + notes::avatarSide) + notes::noteMarginV));
}

// Goes from the most specific area to the whole note, because tiles and text lie inside it. The
// index is written only for Hit::File; otherwise *file keeps its old value.
NoteLayout::Hit NoteLayout::hitTest(const QPointF &pos, int *file) const
{
    for (int i = 0; i < tiles.size(); ++i) {
        // QRectF::contains() includes the edges, so a point on the border between two tiles
        // belongs to the one with the lower index.
        if (tiles.at(i).tile.contains(pos)) {
            if (file)
                *file = i;
            return Hit::File;
        }
    }
    if (!text.lines.isEmpty() && text.rect.contains(pos))
        return Hit::Text;
    if (pos.y() >= 0 && pos.y() < height && pos.x() >= 0 && pos.x() < width)
        return Hit::Note;
    return Hit::None;
}

} // namespace velmo

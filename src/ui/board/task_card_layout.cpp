/*
 * Works out where the parts of a card go and shapes their text, so that painting and hit-testing
 * measure nothing. compute() walks down the card with a running y: TextBlock::make() shapes a
 * block for its column's width, the block is moved into place and its height pushes y on. The
 * card's height is known only at the end, so the outline and strip are built last.
 * typicalCollapsedHeight() repeats the collapsed walk with line heights alone, so a change of
 * spacing in compute() belongs there too.
 */
#include "board/task_card_layout.h"

#include "board/deliverables_grid.h"
#include "constants/icons.h"
#include "constants/task_board_style.h"
#include "kit/fonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace velmo {

using namespace Qt::StringLiterals;

namespace cardfonts {
// These fonts are function statics, made on the first call and not at program start, when no
// QGuiApplication exists yet; the references stay valid until the program ends.
const QFont &title()
{
    static const QFont f = montserrat(board::titleSize, board::titleWeight);
    return f;
}
const QFont &body()
{
    static const QFont f = montserrat(board::bodySize, board::bodyWeight);
    return f;
}
const QFont &date()
{
    static const QFont f = montserrat(board::dateSize, board::dateWeight);
    return f;
}
const QFont &phase()
{
    static const QFont f = montserrat(board::phaseSize, board::phaseWeight);
    return f;
}
const QFont &priority()
{
    static const QFont f = montserrat(board::prioritySize, 600);
    return f;
}
const QFont &tile()
{
    static const QFont f = montserrat(board::tileTextSize, 600);
    return f;
}
const QFont &caption()
{
    static const QFont f = montserrat(board::deliverablesCaptionSize, 700);
    return f;
}
const QFont &avatarLetter()
{
    static const QFont f = montserrat(board::avatarLetterSize, 600);
    return f;
}
const QFont &icon()
{
    static const QFont f = materialIcons(board::menuIconSize);
    return f;
}
} // namespace cardfonts

namespace {

// The side of the square that takes the menu click: the icon with 4 to spare on each side.
constexpr qreal kMenuButton = board::menuIconSize + 8;

// What the guess needs of the card's fonts, measured once.
struct FontGuess {
    qreal lineHeight = 1;
    // Rounded up just as make() rounds lineHeight, so guess and exact height agree when the line
    // counts do.
    static FontGuess of(const QFont &font) { return {std::ceil(QFontMetricsF(font).lineSpacing())}; }
};

// The description takes the left column, dates, avatars and priority the right one; title, caption
// and phase are laid out within inner.
struct Columns {
    qreal x0 = 0;
    qreal inner = 0;
    qreal descriptionWidth = 0;
    qreal rightX = 0;
    qreal rightWidth = 0;
};

// With an inner width of 200, a share of 0.6 and a gap of 10, the description gets 120 and the
// right column 70, starting 130 after x0. The lower bound of 1 keeps the right column from
// reaching make() with no width, which would drop its text.
Columns columnsFor(const QRectF &card)
{
    Columns c;
    c.x0 = card.left() + board::cardPadding;
    c.inner = qMax<qreal>(1, card.width() - 2 * board::cardPadding);
    c.descriptionWidth = std::floor(c.inner * board::descriptionShare);
    c.rightX = c.x0 + c.descriptionWidth + board::cardGap;
    c.rightWidth = qMax<qreal>(1, c.inner - c.descriptionWidth - board::cardGap);
    return c;
}

} // namespace

namespace {

constexpr QChar kEllipsis(0x2026);

// The most characters maxLines lines of this width can show: a bound taken from
// a quarter of the font's average character width, held to a fixed ceiling.
qsizetype characterBudget(const QFontMetricsF &metrics, qreal width, int maxLines)
{
    // For an average width of 8 a character counts as 2 wide, so a width of 200 gives 101 a line
    // and three lines give a budget of 304.
    const qreal narrowest = qMax<qreal>(1, metrics.averageCharWidth() / 4);
    const qreal perLine = std::ceil(width / narrowest) + 1;
    // The ceiling is applied before the cast, so a huge width cannot overflow the integer.
    return static_cast<qsizetype>(qMin<qreal>(perLine * maxLines + 1, 20000));
}

// The first budget characters of text, never splitting a surrogate pair.
QString headOf(const QString &text, qsizetype budget)
{
    if (text.size() <= budget)
        return text;
    qsizetype n = budget;
    // A character outside the basic plane takes two UTF-16 units. When the cut would leave only
    // its first half, that half goes too: a budget of 10 then yields 9 units.
    if (n > 0 && text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n);
}

// text shortened to width so that it always ends in an ellipsis.
QString elideWithMark(const QString &text, const QFontMetricsF &metrics, qreal width)
{
    // The mark is added first for text that would fit unshortened: "abc" becomes "abc…" if that
    // fits, else elidedText() cuts it to something like "ab…".
    return metrics.elidedText(text + kEllipsis, Qt::ElideRight, width);
}

// The layouts are left-aligned, so the block shifts lines itself: a line of 60 in a width of 100
// starts at 20 when centred and at 40 when right-aligned.
qreal alignedX(Qt::Alignment alignment, qreal width, qreal lineWidth)
{
    const Qt::Alignment horizontal = alignment & Qt::AlignHorizontal_Mask;
    if (horizontal & Qt::AlignHCenter)
        return (width - lineWidth) / 2;
    if (horizontal & Qt::AlignRight)
        return width - lineWidth;
    return 0;
}

// The glyphs of one laid out line, moved to where the block draws it.
void appendGlyphs(TextBlock &block, QTextLine &line, qreal x, int index)
{
    line.setPosition(QPointF(x, index * block.lineHeight + block.baseline - line.ascent()));
    block.glyphs.append(line.glyphRuns());
}

// One line of text shaped on its own (the elided last line).
void appendSingleLine(TextBlock &block, const QString &text, qreal width, int index)
{
    QTextLayout layout(text, block.font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        line.setLineWidth(width);
        const qreal natural = qMin<qreal>(line.naturalTextWidth(), width);
        block.lineWidths.append(natural);
        appendGlyphs(block, line, alignedX(block.alignment, width, natural), index);
    } else {
        // Keeps one width for each entry in lines, even when nothing could be laid out.
        block.lineWidths.append(0);
    }
    layout.endLayout();
}

} // namespace

// Lays the text out at the origin; the caller then places the block with moveTo(). Lines that fit
// whole are taken from one wrapped layout, while the last line of an elided text is shaped again
// with its mark.
TextBlock TextBlock::make(const QString &text, const QFont &font, qreal width, int maxLines, Qt::Alignment alignment)
{
    TextBlock block;
    block.font = font;
    block.alignment = alignment;
    const QFontMetricsF metrics(font);
    block.lineHeight = std::ceil(metrics.lineSpacing());
    // Centres the font's height in the rounded line: a line of 24, a height of 22 and an ascent of
    // 17 put the baseline at 18.
    block.baseline = (block.lineHeight - std::ceil(metrics.height())) / 2 + metrics.ascent();
    block.rect = QRectF(0, 0, width, 0);
    // The metrics are set before this return, so an empty block still has the lineHeight that
    // compute() reserves for a missing phase.
    if (text.isEmpty() || width <= 0)
        return block;
    maxLines = qMax(1, maxLines);

    // Only the head of a long text can reach the lines.
    QString prepared = headOf(text, characterBudget(metrics, width, maxLines));
    const bool truncated = prepared.size() < text.size();
    // QTextLayout breaks lines at a line separator, not at a newline. The swap is one character
    // for one, so textStart() and textLength() still index prepared.
    prepared.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(prepared, font);
    QTextOption option;
    // A word longer than the line is broken inside instead of running over the edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    // A QTextLine is a handle into layout, so the glyphs must be copied into the block before
    // layout goes out of scope.
    QList<QTextLine> laid;
    bool more = false;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // One line beyond maxLines is created just to learn that text is left over; it is not
        // kept.
        if (laid.size() == maxLines) {
            more = true;
            break;
        }
        laid.append(line);
    }
    layout.endLayout();
    // A text cut by headOf() counts as elided even if its head fits the lines, since the rest is
    // not shown.
    block.elided = more || truncated;

    const qsizetype whole = block.elided ? laid.size() - 1 : laid.size();
    for (qsizetype i = 0; i < whole; ++i) {
        QTextLine &line = laid[i];
        QString part = prepared.mid(line.textStart(), line.textLength());
        // textLength() counts the space or separator at which the line broke; the stored line
        // leaves it out.
        while (!part.isEmpty() && (part.back().isSpace() || part.back() == QChar::LineSeparator))
            part.chop(1);
        const qreal natural = qMin<qreal>(line.naturalTextWidth(), width);
        block.lines.append(part);
        block.lineWidths.append(natural);
        appendGlyphs(block, line, alignedX(alignment, width, natural), static_cast<int>(i));
    }
    if (block.elided && !laid.isEmpty()) {
        // Takes everything from the start of the last line, not just what fitted on it, so the
        // elision fills the width. Separators become spaces because appendSingleLine() lays out
        // one line and would lose what follows a break.
        QString rest = prepared.mid(laid.last().textStart());
        rest.replace(QChar::LineSeparator, QLatin1Char(' '));
        const QString last = elideWithMark(rest, metrics, width);
        block.lines.append(last);
        appendSingleLine(block, last, width, static_cast<int>(whole));
    }
    block.rect.setHeight(block.height());
    return block;
}

// Glyph positions are relative to the block, so moving rect moves the text without shaping it
// again.
void TextBlock::draw(QPainter &painter) const
{
    for (const QGlyphRun &run : glyphs)
        painter.drawGlyphRun(rect.topLeft(), run);
}

TaskCardLayout TaskCardLayout::compute(const Task &c, bool expanded, int width)
{
    TaskCardLayout l;
    l.width = width;
    l.expanded = expanded;
    // The height stays 0 until the content is placed; columnsFor() reads just the left edge and
    // the width.
    l.card = QRectF(board::cardMargin, board::cardMargin, qMax(1, width - 2 * board::cardMargin), 0);
    l.strip = QRectF(l.card.left(), l.card.top(), l.card.width(), board::stripHeight);
    const Columns col = columnsFor(l.card);
    qreal y = l.card.top() + board::stripHeight + board::cardPadding;
    const qreal avatarSide = 2 * board::avatarRadius;

    if (!expanded) {
        l.title = TextBlock::make(c.taskTitle, cardfonts::title(), col.inner, board::collapsedTitleLines);
        l.title.moveTo(col.x0, y);
        y += l.title.height() + board::cardGap;

        l.description = TextBlock::make(c.taskDescription, cardfonts::body(), col.descriptionWidth,
                                        board::collapsedDescriptionLines);
        l.description.moveTo(col.x0, y);
        l.endDate = TextBlock::make(c.endDate, cardfonts::date(), col.rightWidth, 1, Qt::AlignHCenter);
        l.endDate.moveTo(col.rightX, y);
        const qreal avatarTop = y + l.endDate.height() + 4;
        l.avatars.append(QRectF(col.rightX + (col.rightWidth - avatarSide) / 2, avatarTop, avatarSide, avatarSide));
        // The row is as tall as its taller column. With a date of 20 and an avatar of 30 the right
        // side needs 20 + 4 + 30 = 54, so a description of 60 decides.
        y += qMax(l.description.height(), avatarTop + avatarSide - y) + board::cardGap;
    } else {
        l.menuButton = QRectF(l.card.right() - board::cardPadding - kMenuButton, y - 4, kMenuButton, kMenuButton);
        // Room for the button is taken off both sides, though it sits on the right, so the title
        // stays centred on the card: an inner width of 300, a button of 32 and a gap of 8 leave
        // 220.
        const qreal titleWidth = qMax<qreal>(1, col.inner - 2 * (kMenuButton + board::cardGap));
        l.menuIcon = TextBlock::make(icons::glyph(icons::edit), cardfonts::icon(), kMenuButton, 1, Qt::AlignHCenter);
        l.menuIcon.moveTo(l.menuButton.left(), l.menuButton.center().y() - l.menuIcon.height() / 2);
        l.title = TextBlock::make(c.taskTitle, cardfonts::title(), titleWidth, board::expandedTitleLines,
                                  Qt::AlignHCenter);
        l.title.moveTo(col.x0 + kMenuButton + board::cardGap, y);
        // The button starts 4 above y, so only the rest of it counts below.
        y += qMax(l.title.height(), kMenuButton - 4) + board::cardGap;

        l.description = TextBlock::make(c.taskDescription, cardfonts::body(), col.descriptionWidth,
                                        board::expandedDescriptionLines);
        l.description.moveTo(col.x0, y);
        // ry runs down the right column while y stays at the top of the row; the lower end of the
        // two columns sets y afterwards.
        qreal ry = y;
        l.startDate = TextBlock::make(c.startDate, cardfonts::date(), col.rightWidth, 1, Qt::AlignHCenter);
        l.startDate.moveTo(col.rightX, ry);
        ry += l.startDate.height();
        l.endDate = TextBlock::make(c.endDate, cardfonts::date(), col.rightWidth, 1, Qt::AlignHCenter);
        l.endDate.moveTo(col.rightX, ry);
        ry += l.endDate.height() + 4;
        // Two avatars of side 30 need 64 to stand side by side; in a narrower column they are
        // stacked. Both branches leave ry 4 below the lowest avatar.
        if (col.rightWidth >= 2 * avatarSide + 4) {
            const qreal x = col.rightX + (col.rightWidth - 2 * avatarSide - 4) / 2;
            l.avatars.append(QRectF(x, ry, avatarSide, avatarSide));
            l.avatars.append(QRectF(x + avatarSide + 4, ry, avatarSide, avatarSide));
            ry += avatarSide + 4;
        } else {
            const qreal x = col.rightX + (col.rightWidth - avatarSide) / 2;
            l.avatars.append(QRectF(x, ry, avatarSide, avatarSide));
            l.avatars.append(QRectF(x, ry + avatarSide + 4, avatarSide, avatarSide));
            ry += 2 * (avatarSide + 4);
        }
        l.priority = TextBlock::make(priorityLabel(c.priorityLevel), cardfonts::priority(), col.rightWidth, 2,
                                     Qt::AlignHCenter);
        l.priority.moveTo(col.rightX, ry);
        ry += l.priority.height();
        y = qMax(y + l.description.height(), ry) + board::cardGap;

        if (!c.deliverables.isEmpty()) {
            l.deliverablesCaption = TextBlock::make(u"Deliverables:"_s, cardfonts::caption(), col.inner, 1);
            l.deliverablesCaption.moveTo(col.x0, y);
            y += l.deliverablesCaption.height() + board::cardGap;
            const QList<QRectF> rects = deliverablesGrid::tileRects(static_cast<int>(c.deliverables.size()), col.inner);
            for (int i = 0; i < rects.size(); ++i) {
                // The grid's rectangles start at its own origin. Their order is that of
                // c.deliverables, so the index hitTest() reports is also the deliverable's index.
                const QRectF tile = rects.at(i).translated(col.x0, y);
                l.tiles.append(tile);
                l.tileNames.append(deliverablesGrid::tileName(c.deliverables.at(i).filename, tile));
            }
            y += deliverablesGrid::height(static_cast<int>(c.deliverables.size()), col.inner) + board::cardGap;
        }
    }

    l.dividerY = y;
    // The 1 is the thickness of the divider that the delegate draws at dividerY.
    y += 1 + board::cardGap;
    l.phase = TextBlock::make(c.phase, cardfonts::phase(), col.inner,
                              expanded ? board::expandedPhaseLines : board::phaseLines, Qt::AlignHCenter);
    l.phase.moveTo(col.x0, y);
    // A task without a phase still gets one line's height here.
    y += qMax(l.phase.height(), l.phase.lineHeight) + board::cardPadding;

    l.card.setHeight(y - l.card.top());
    // y already includes the top margin, so adding the bottom one gives the whole item: with a
    // margin of 8 and y at 150.5, the card is 142.5 high and the item 159.
    l.height = static_cast<int>(std::ceil(y + board::cardMargin));
    l.cardShape.addRoundedRect(l.card, board::cardRadius, board::cardRadius);
    QPainterPath strip;
    strip.addRect(l.strip);
    // Cutting the strip out of the card's outline gives its top corners the same rounding.
    l.stripShape = l.cardShape.intersected(strip);
    return l;
}

// Assumes one title line, three description lines and one phase line at whatever width, so after
// the first call, which measures the fonts, it is plain arithmetic.
int TaskCardLayout::typicalCollapsedHeight(int width)
{
    static const FontGuess title = FontGuess::of(cardfonts::title());
    static const FontGuess body = FontGuess::of(cardfonts::body());
    static const FontGuess date = FontGuess::of(cardfonts::date());
    static const FontGuess phase = FontGuess::of(cardfonts::phase());
    Q_UNUSED(width);
    qreal y = board::cardMargin + board::stripHeight + board::cardPadding;
    y += title.lineHeight + board::cardGap;
    // Body lines of 18 give 54; a date line of 16 with avatars of radius 12 gives 16 + 4 + 24 =
    // 44, so the description would decide.
    y += qMax(3 * body.lineHeight, date.lineHeight + 4 + 2 * board::avatarRadius) + board::cardGap;
    y += 1 + board::cardGap;
    y += phase.lineHeight + board::cardPadding;
    return static_cast<int>(std::ceil(y + board::cardMargin));
}

// pos is relative to the item's top left corner. The button and tiles are tried before the card
// that contains them; tile may be null and is written only for a deliverable.
TaskCardLayout::Hit TaskCardLayout::hitTest(const QPointF &pos, int *tile) const
{
    if (!card.contains(pos))
        return Hit::None;
    if (expanded && menuButton.contains(pos))
        return Hit::Menu;
    for (int i = 0; i < tiles.size(); ++i) {
        if (tiles.at(i).contains(pos)) {
            if (tile)
                *tile = i;
            return Hit::Deliverable;
        }
    }
    return Hit::Card;
}

} // namespace velmo

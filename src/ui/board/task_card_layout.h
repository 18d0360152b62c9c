#pragma once

#include "board/task_card.h"

#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QPainterPath>
#include <QRectF>
#include <QStringList>

class QPainter;

namespace velmo {

// A text broken into at most maxLines lines for a given width; when the limit
// cuts it, the last line ends in an ellipsis. The lines are shaped once, here:
// drawing places the stored glyphs and lays nothing out. Only as much of the
// text as the lines can hold is looked at, so a text of any length takes
// bounded time.
struct TextBlock {
    QRectF rect;
    QStringList lines;
    QList<qreal> lineWidths; // natural width of each line
    // The lines' glyphs, placed relative to the block's top left (alignment applied).
    QList<QGlyphRun> glyphs;
    QFont font;
    Qt::Alignment alignment = Qt::AlignLeft;
    qreal lineHeight = 0;
    qreal baseline = 0; // from the top of a line
    bool elided = false;

    // An empty text takes no line; maxLines is held to at least 1.
    static TextBlock make(const QString &text, const QFont &font, qreal width, int maxLines,
                          Qt::Alignment alignment = Qt::AlignLeft);
    qreal height() const { return lineHeight * lines.size(); }
    // Draws the stored glyphs with the painter's pen.
    void draw(QPainter &painter) const;
    void moveTo(qreal x, qreal y) { rect.moveTopLeft({x, y}); }
};

// The geometry of one card face for one item width: what the delegate paints and
// what its mouse handling hit-tests, computed once per card, face and width.
struct TaskCardLayout {
    enum class Hit { None, Card, Menu, Deliverable };

    int width = 0;
    int height = 0;
    bool expanded = false;

    QRectF card;  // the card's box inside the item (margins around it)
    QRectF strip; // the status strip along its top
    QPainterPath cardShape;  // the card's rounded box
    QPainterPath stripShape; // the part of it the strip covers
    TextBlock title;
    TextBlock description;
    TextBlock startDate; // expanded face only
    TextBlock endDate;
    QList<QRectF> avatars;
    TextBlock priority;     // expanded face only
    QRectF menuButton;      // expanded face only
    TextBlock menuIcon;     // the pencil in menuButton
    TextBlock deliverablesCaption;
    QList<QRectF> tiles;    // one per deliverable, in list order
    QList<TextBlock> tileNames;
    qreal dividerY = 0;
    TextBlock phase;

    static TaskCardLayout compute(const Task &card, bool expanded, int width);
    // The collapsed face's height for a typical card (a one-line title, a
    // three-line description, a one-line phase), for cards not measured yet.
    static int typicalCollapsedHeight(int width);

    // What lies under pos (item coordinates); tile receives the deliverable's index.
    Hit hitTest(const QPointF &pos, int *tile = nullptr) const;
};

// The fonts of the card's texts.
namespace cardfonts {
const QFont &title();
const QFont &body();
const QFont &date();
const QFont &phase();
const QFont &priority();
const QFont &tile();
const QFont &caption();
const QFont &avatarLetter();
const QFont &icon();
} // namespace cardfonts

} // namespace velmo

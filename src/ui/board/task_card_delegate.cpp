/*
 * Draws a card from the layout the model holds and turns a left-button release into a signal.
 * Painting and clicking both ask for the row's layout at itemWidth() and work relative to the
 * item's top left corner: paint() translates the painter there, editorEvent() subtracts it from
 * the mouse position. Clicks change no state here; they leave as signals that carry the row. The
 * avatar pixmap is built on first use and kept until the picture or the pixel ratio changes.
 */
#include "board/task_card_delegate.h"

#include "board/deliverables_grid.h"
#include "board/task_board_model.h"
#include "board/task_card_layout.h"
#include "constants/colors.h"
#include "constants/task_board_style.h"

#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace velmo {

namespace {

// Glyph runs are drawn in the pen's colour, so the pen is set before the block draws itself.
void drawBlock(QPainter &p, const TextBlock &block, const QColor &color)
{
    p.setPen(color);
    block.draw(p);
}

} // namespace

TaskCardDelegate::Palette TaskCardDelegate::Palette::of(bool dark)
{
    Palette c;
    c.shadow = QColor(0, 0, 0, dark ? 60 : 22);
    c.fill = dark ? board::darkCardFill : board::lightCardFill;
    c.border = dark ? board::darkCardBorder : board::lightCardBorder;
    c.title = dark ? board::darkTitleText : board::lightTitleText;
    c.body = dark ? board::darkBodyText : colors::accent;
    c.divider = dark ? board::darkDivider : board::lightDivider;
    return c;
}

// The view is also the QObject parent, so it deletes the delegate; the model is just pointed to
// and must stay alive while the delegate is used.
TaskCardDelegate::TaskCardDelegate(QListView *view, TaskBoardModel *model, const QColor &stripColor)
    : QStyledItemDelegate(view), m_view(view), m_model(model), m_strip(stripColor)
{
}

// Neither this nor setAvatar() asks the view to repaint; that is left to the caller.
void TaskCardDelegate::setDark(bool dark)
{
    m_dark = dark;
    m_palette = Palette::of(dark);
}

void TaskCardDelegate::setAvatar(const QImage &photo, const QString &letter)
{
    m_photo = photo;
    m_letter = letter.isEmpty() ? QStringLiteral("U") : letter;
    // A null pixmap makes the next avatar() call render the new picture.
    m_avatar = QPixmap();
}

int TaskCardDelegate::itemWidth() const
{
    // Keeps the width at 1 or more while the viewport has none.
    return qMax(1, m_view->viewport()->width());
}

QSize TaskCardDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const int width = itemWidth();
    // This may be the model's guess; calling layout() here would lay out each card the view asks
    // about.
    return QSize(width, m_model->itemHeight(index.row(), width));
}

void TaskCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int row = index.row();
    const TaskCardLayout &l = m_model->layout(row, itemWidth());
    const Task &card = m_model->task(row);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->translate(option.rect.topLeft());
    const bool focused = (option.state & QStyle::State_HasFocus) && m_view->hasFocus();
    paintFrame(*painter, l, focused);
    // The face follows the layout's own flag, so the blocks drawn are the ones compute() filled
    // for it.
    if (l.expanded)
        expandedWidgetKanbanTask(*painter, l, card);
    else
        collapsedWidgetKanbanTask(*painter, l, card);
    painter->restore();
}

void TaskCardDelegate::paintFrame(QPainter &p, const TaskCardLayout &l, bool focused) const
{
    // A soft shadow under the card, the card, then its strip.
    p.setPen(Qt::NoPen);
    p.setBrush(m_palette.shadow);
    p.drawPath(l.cardShape.translated(0, 2));
    p.setBrush(m_palette.fill);
    p.setPen(QPen(focused ? board::focusRing : m_palette.border, focused ? 2 : 1));
    p.drawPath(l.cardShape);
    // Drawn last and without a pen, the strip covers the inner half of the border or focus ring
    // along the top.
    p.setPen(Qt::NoPen);
    p.setBrush(m_strip);
    p.drawPath(l.stripShape);
}

// Both faces share this: on a collapsed card compute() leaves startDate and priority unset, so
// they have no glyphs and draw nothing.
void TaskCardDelegate::paintTexts(QPainter &p, const TaskCardLayout &l) const
{
    drawBlock(p, l.title, m_palette.title);
    drawBlock(p, l.description, m_palette.body);
    drawBlock(p, l.startDate, m_palette.title);
    drawBlock(p, l.endDate, m_palette.title);
    drawBlock(p, l.priority, m_palette.body);
    if (!l.avatars.isEmpty()) {
        const QPixmap &picture = avatar(p.device() ? p.device()->devicePixelRatioF() : 1.0);
        for (const QRectF &rect : l.avatars)
            p.drawPixmap(rect.topLeft(), picture);
    }
    p.setPen(QPen(m_palette.divider, 1));
    // A pen 1 wide centred on dividerY + 0.5 fills exactly the unit compute() reserves: for
    // dividerY 100 it covers 100 to 101.
    p.drawLine(QPointF(l.card.left() + board::cardPadding, l.dividerY + 0.5),
               QPointF(l.card.right() - board::cardPadding, l.dividerY + 0.5));
    drawBlock(p, l.phase, m_palette.title);
}

void TaskCardDelegate::collapsedWidgetKanbanTask(QPainter &p, const TaskCardLayout &l, const Task &) const
{
    paintTexts(p, l);
}

void TaskCardDelegate::expandedWidgetKanbanTask(QPainter &p, const TaskCardLayout &l, const Task &) const
{
    paintTexts(p, l);
    drawBlock(p, l.menuIcon, m_palette.body);
    drawBlock(p, l.deliverablesCaption, m_palette.title);
    // Entry i of tiles and of tileNames belongs to the same deliverable; without deliverables both
    // lists are empty.
    deliverablesGrid::paint(p, l.tiles, l.tileNames);
}

const QPixmap &TaskCardDelegate::avatar(qreal dpr) const
{
    // One pixmap is kept, so painting at another ratio replaces it.
    if (!m_avatar.isNull() && qFuzzyCompare(m_avatar.devicePixelRatio(), dpr))
        return m_avatar;
    const qreal side = 2 * board::avatarRadius;
    // The size is in device pixels: a side of 30 at ratio 1.5 gives 45. With the ratio set on the
    // pixmap, the painter below works in logical units again.
    m_avatar = QPixmap(QSize(qCeil(side * dpr), qCeil(side * dpr)));
    m_avatar.setDevicePixelRatio(dpr);
    // A new QPixmap has undefined content; clearing it keeps the corners outside the circle
    // transparent.
    m_avatar.fill(Qt::transparent);
    QPainter p(&m_avatar);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF rect(0, 0, side, side);
    QPainterPath circle;
    circle.addEllipse(rect);
    if (!m_photo.isNull()) {
        p.setClipPath(circle);
        p.drawImage(rect, m_photo);
    } else {
        p.fillPath(circle, colors::accent);
        p.setFont(cardfonts::avatarLetter());
        p.setPen(colors::white);
        p.drawText(rect, Qt::AlignCenter, m_letter);
    }
    return m_avatar;
}

bool TaskCardDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const int row = index.row();
    const TaskCardLayout &l = m_model->layout(row, itemWidth());
    int tile = -1;
    // Each case returns right after its signal, so l is no longer used once a slot may have
    // changed the model's rows.
    switch (l.hitTest(mouse->position() - option.rect.topLeft(), &tile)) {
    case TaskCardLayout::Hit::Menu:
        Q_EMIT menuRequested(row, mouse->globalPosition().toPoint());
        return true;
    case TaskCardLayout::Hit::Deliverable:
        Q_EMIT deliverableRequested(row, tile);
        return true;
    case TaskCardLayout::Hit::Card:
        Q_EMIT toggleRequested(row);
        return true;
    // The margin around the card belongs to the item but not to the card, so a click there stays
    // unhandled.
    case TaskCardLayout::Hit::None:
        return false;
    }
    return false;
}

} // namespace velmo

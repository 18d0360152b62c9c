#include "board/task_card_delegate.h"

#include "board/deliverables_grid.h"
#include "board/task_board_model.h"
#include "board/task_card_layout.h"
#include "constants/colors.h"
#include "constants/icons.h"
#include "constants/task_board_style.h"

#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace velmo {

namespace {

void drawBlock(QPainter &p, const TextBlock &block, const QColor &color)
{
    p.setPen(color);
    block.draw(p);
}

} // namespace

TaskCardDelegate::TaskCardDelegate(QListView *view, TaskBoardModel *model, const QColor &stripColor)
    : QStyledItemDelegate(view), m_view(view), m_model(model), m_strip(stripColor)
{
}

void TaskCardDelegate::setDark(bool dark)
{
    m_dark = dark;
}

void TaskCardDelegate::setAvatar(const QImage &photo, const QString &letter)
{
    m_photo = photo;
    m_letter = letter.isEmpty() ? QStringLiteral("U") : letter;
}

int TaskCardDelegate::itemWidth() const
{
    return qMax(1, m_view->viewport()->width());
}

QSize TaskCardDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const int width = itemWidth();
    return QSize(width, m_model->itemHeight(index.row(), width));
}

void TaskCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int row = index.row();
    const TaskCardLayout &l = m_model->layout(row, itemWidth());
    const TaskCard &card = m_model->card(row);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->translate(option.rect.topLeft());
    const bool focused = (option.state & QStyle::State_HasFocus) && m_view->hasFocus();
    paintFrame(*painter, l, focused);
    if (l.expanded)
        expandedWidgetKanbanTask(*painter, l, card);
    else
        collapsedWidgetKanbanTask(*painter, l, card);
    painter->restore();
}

void TaskCardDelegate::paintFrame(QPainter &p, const TaskCardLayout &l, bool focused) const
{
    const qreal r = board::cardRadius;
    // A soft shadow under the card.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, m_dark ? 60 : 22));
    p.drawRoundedRect(l.card.translated(0, 2), r, r);
    // The card, then its strip: the card's shape again, in the strip's colour,
    // clipped to the strip (a rectangle clip costs next to nothing).
    p.setBrush(m_dark ? board::darkCardFill : board::lightCardFill);
    p.setPen(QPen(focused ? board::focusRing : (m_dark ? board::darkCardBorder : board::lightCardBorder),
                  focused ? 2 : 1));
    p.drawRoundedRect(l.card, r, r);
    p.save();
    p.setClipRect(l.strip);
    p.setPen(Qt::NoPen);
    p.setBrush(m_strip);
    p.drawRoundedRect(l.card, r, r);
    p.restore();
}

void TaskCardDelegate::paintTexts(QPainter &p, const TaskCardLayout &l) const
{
    const QColor titleColor = m_dark ? board::darkTitleText : board::lightTitleText;
    const QColor bodyColor = m_dark ? board::darkBodyText : colors::accent;
    drawBlock(p, l.title, titleColor);
    drawBlock(p, l.description, bodyColor);
    drawBlock(p, l.startDate, titleColor);
    drawBlock(p, l.endDate, titleColor);
    drawBlock(p, l.priority, bodyColor);
    for (const QRectF &avatar : l.avatars)
        paintAvatar(p, avatar);
    p.setPen(QPen(m_dark ? board::darkDivider : board::lightDivider, 1));
    p.drawLine(QPointF(l.card.left() + board::cardPadding, l.dividerY + 0.5),
               QPointF(l.card.right() - board::cardPadding, l.dividerY + 0.5));
    drawBlock(p, l.phase, titleColor);
}

void TaskCardDelegate::collapsedWidgetKanbanTask(QPainter &p, const TaskCardLayout &l, const TaskCard &) const
{
    paintTexts(p, l);
}

void TaskCardDelegate::expandedWidgetKanbanTask(QPainter &p, const TaskCardLayout &l, const TaskCard &) const
{
    paintTexts(p, l);
    p.setFont(cardfonts::icon());
    p.setPen(m_dark ? board::darkBodyText : colors::accent);
    p.drawText(l.menuButton, Qt::AlignCenter, icons::glyph(icons::edit));
    drawBlock(p, l.deliverablesCaption, m_dark ? board::darkTitleText : board::lightTitleText);
    deliverablesGrid::paint(p, l.tiles, l.tileNames);
}

void TaskCardDelegate::paintAvatar(QPainter &p, const QRectF &rect) const
{
    p.save();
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
    p.restore();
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
    case TaskCardLayout::Hit::None:
        return false;
    }
    return false;
}

} // namespace velmo

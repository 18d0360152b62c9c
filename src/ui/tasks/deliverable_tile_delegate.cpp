/*
 * Draws each file as an outlined tile and turns a click on its close icon into a signal. Painting
 * and hit testing both take their rectangles from tileRect() and closeRect(), so the icon reacts
 * where it is drawn. The delegate does not touch the model; the receiver of removeRequested does
 * the removal.
 */
#include "tasks/deliverable_tile_delegate.h"

#include "board/task_card_layout.h"
#include "constants/colors.h"
#include "constants/task_board_style.h"
#include "kit/current_theme.h"
#include "kit/fonts.h"

#include <QMouseEvent>
#include <QPainter>

namespace velmo {

namespace {

constexpr int kCloseSize = 22;
constexpr int kPadding = 8;
constexpr int kRadius = 8;
constexpr int kNameLines = 2;
// Longer names are cut before they are laid out: two lines never show more.
constexpr int kNameLayoutLimit = 400;

QFont nameFont()
{
    return montserrat(13, 600);
}

} // namespace

DeliverableTileDelegate::DeliverableTileDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

QRect DeliverableTileDelegate::tileRect(const QRect &itemRect) const
{
    // The tile sits at the item's top left and is cut to the item, which may be larger because it
    // includes the spacing.
    return QRect(itemRect.topLeft(), m_tileSize.boundedTo(itemRect.size()));
}

QRect DeliverableTileDelegate::closeRect(const QRect &itemRect) const
{
    const QRect tile = tileRect(itemRect);
    // For a 200 px wide tile at 0,0, right() is 199, so the icon covers x 174 to 195 and y 3 to
    // 24.
    return QRect(tile.right() - kCloseSize - 3, tile.top() + 3, kCloseSize, kCloseSize);
}

QSize DeliverableTileDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return m_tileSize;
}

void DeliverableTileDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The half pixel inset centres a 1 px border on whole pixels, which keeps it sharp under
    // antialiasing.
    const QRectF tile = QRectF(tileRect(option.rect)).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool focused = (option.state & QStyle::State_HasFocus) || (option.state & QStyle::State_Selected);
    painter->setPen(QPen(colors::accent, focused ? 2.0 : 1.0));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(tile, kRadius, kRadius);

    const QRect close = closeRect(option.rect);
    painter->setFont(materialIcons(18));
    painter->setPen(colors::accent);
    painter->drawText(close, Qt::AlignCenter, QString(QChar(taskdialog::closeIcon)));

    // The name as plain text, broken anywhere (file names rarely have spaces).
    const QString name = index.data(Qt::DisplayRole).toString().left(kNameLayoutLimit);
    // Leaves room for the padding and the icon: a 200 px tile gives 199 - 16 - 22 = 161 px for the
    // name.
    const qreal width = qMax<qreal>(20, tile.width() - 2 * kPadding - kCloseSize);
    TextBlock lines = TextBlock::make(name, nameFont(), width, kNameLines);
    // Centres the name vertically but keeps it at least 4 px below the top edge.
    lines.moveTo(tile.left() + kPadding, tile.top() + qMax<qreal>(kPadding / 2.0, (tile.height() - lines.height()) / 2));
    painter->setPen(isDarkTheme() ? colors::white60 : colors::accent);
    painter->setClipRect(tile);
    lines.draw(*painter);
    painter->restore();
}

bool DeliverableTileDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                          const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && closeRect(option.rect).contains(mouse->position().toPoint())) {
            // The receiver may remove the row during this call, so the index must not be used
            // afterwards.
            Q_EMIT removeRequested(index);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

} // namespace velmo

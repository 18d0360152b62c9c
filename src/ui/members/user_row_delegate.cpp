/*
 * Draws user rows in two layouts, an icon with a name or a name with a tick box, and turns clicks
 * and keys on tick rows into check state changes. Painting takes the name and tick from the model
 * by role. Shortened names are cached by row for a single width, so forgetTexts must be called
 * when rows get other names. A toggle goes through the model's setData, so the delegate keeps no
 * tick state of its own.
 */
#include "members/user_row_delegate.h"

#include "constants/colors.h"
#include "constants/members_style.h"
#include "constants/theme.h"
#include "kit/fonts.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace velmo {

using namespace memberslook;

namespace {

constexpr int kSidePadding = 12;
constexpr int kIconGap = 12;

} // namespace

UserRowDelegate::UserRowDelegate(Kind kind, QObject *parent)
    : QStyledItemDelegate(parent), m_kind(kind),
      m_nameFont(montserrat(kind == Kind::Tick ? userRowTextSize : pickerRowTextSize, 600)),
      m_iconFont(materialIcons(kind == Kind::Tick ? tickBoxSize : pickerIconSize))
{
}

void UserRowDelegate::forgetTexts()
{
    m_elided.clear();
}

void UserRowDelegate::setDark(bool dark)
{
    m_dark = dark;
}

const QString &UserRowDelegate::elided(const QModelIndex &index, int width) const
{
    // The cache serves one width at a time: going from 300 to 280 pixels drops the whole cache,
    // and each row is measured again when next painted.
    if (width != m_elidedWidth) {
        m_elided.clear();
        m_elidedWidth = width;
    }
    auto it = m_elided.find(index.row());
    if (it == m_elided.end()) {
        const QString name = index.data(Qt::DisplayRole).toString();
        it = m_elided.insert(index.row(), QFontMetrics(m_nameFont).elidedText(name, Qt::ElideRight, width));
    }
    // The reference points into the hash and holds until the next insert or clear, so callers must
    // use it at once.
    return *it;
}

QSize UserRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return {option.rect.width(), m_kind == Kind::Tick ? userRowHeight : pickerRowHeight};
}

void UserRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The painter is shared between rows. Both ways out of this method restore it, so pens,
    // brushes and fonts do not leak into the next row.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect row = option.rect;
    // Hovered, focused and selected rows get the same highlight, so the keyboard position is
    // visible too.
    if (option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus | QStyle::State_Selected)) {
        QColor hover = colors::accent;
        // 40 of 255 is about 16 percent, which leaves the background showing through.
        hover.setAlpha(40);
        painter->setPen(Qt::NoPen);
        painter->setBrush(hover);
        painter->drawRoundedRect(QRectF(row).adjusted(2, 2, -2, -2), 6, 6);
    }

    if (m_kind == Kind::Picker) {
        const QColor text = themeTextColor(m_dark);
        const QRect icon(row.left() + kSidePadding, row.top(), pickerIconSize, row.height());
        painter->setFont(m_iconFont);
        painter->setPen(colors::accent);
        painter->drawText(icon, Qt::AlignCenter, QString(QChar(personIcon)));
        // The name starts after padding, icon and gap, and ends one padding before the row's right
        // edge.
        const QRect name = row.adjusted(kSidePadding + pickerIconSize + kIconGap, 0, -kSidePadding, 0);
        painter->setFont(m_nameFont);
        painter->setPen(text);
        painter->drawText(name, Qt::AlignVCenter | Qt::AlignLeft, elided(index, name.width()));
        painter->restore();
        return;
    }

    // Tick row: the name, then the tick box at the row's end.
    const QRect box(row.right() - kSidePadding - tickBoxSize, row.center().y() - tickBoxSize / 2, tickBoxSize,
                    tickBoxSize);
    // Leaves room for the box with padding on both sides. With a box of 20, the name stops 2 * 12
    // + 20 = 44 pixels before the row's right edge.
    const QRect name = row.adjusted(kSidePadding, 0, -(2 * kSidePadding + tickBoxSize), 0);
    painter->setFont(m_nameFont);
    painter->setPen(colors::accent);
    painter->drawText(name, Qt::AlignVCenter | Qt::AlignLeft, elided(index, name.width()));
    const bool ticked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    painter->setPen(QPen(colors::accent, 2));
    painter->setBrush(ticked ? QBrush(colors::accent) : QBrush(Qt::NoBrush));
    // A pen 2 wide reaches 1 to each side of its line, so the inset of 1 keeps the outline inside
    // the box.
    painter->drawRoundedRect(QRectF(box).adjusted(1, 1, -1, -1), 3, 3);
    if (ticked) {
        painter->setFont(m_iconFont);
        painter->setPen(colors::white);
        painter->drawText(box, Qt::AlignCenter, QString(QChar(checkIcon)));
    }
    painter->restore();
}

bool UserRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                  const QModelIndex &index)
{
    // Picker rows, and rows whose model offers no ticks, keep the standard handling.
    if (m_kind != Kind::Tick || !(index.flags() & Qt::ItemIsUserCheckable))
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    bool toggle = false;
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // The release must fall inside the row: dragging off it before letting go changes nothing.
        toggle = mouse->button() == Qt::LeftButton && option.rect.contains(mouse->position().toPoint());
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        return true; // the press and release have toggled already
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        toggle = key == Qt::Key_Space || key == Qt::Key_Select;
    }
    if (!toggle)
        return false;
    const bool ticked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    // The new state is the opposite of what the model reports now. setData hands it to the owner's
    // callback, and its result tells the view whether the event was used.
    return model->setData(index, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

} // namespace velmo

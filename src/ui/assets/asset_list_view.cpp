/*
 * Translates mouse and keyboard input on the asset rows into signals, menus and folding. The
 * delegate holds the hover state and the row geometry, so this class sets the hover there,
 * repaints the affected rows and asks the delegate which part of a row was hit. Clicks act on
 * release; the press only notes its row in m_pressedRow and makes it current. Folding goes
 * straight to the model, while opening, editing, deleting and renaming leave as signals with a row
 * number or a category.
 */
#include "assets/asset_list_view.h"

#include "assets/asset_list_model.h"
#include "assets/asset_row_delegate.h"
#include "constants/assets_style.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QVariantAnimation>

namespace velmo {

using namespace Qt::StringLiterals;

AssetListView::AssetListView(AssetListModel *model, QWidget *parent)
    : QListView(parent), m_model(model), m_delegate(new AssetRowDelegate(model, this)),
      m_fade(new QVariantAnimation(this))
{
    setAccessibleName(u"Assets"_s);
    setModel(m_model);
    setItemDelegate(m_delegate);
    // Depends on the delegate giving each row the same height; rows of different heights would be
    // laid out wrongly.
    setUniformItemSizes(true);
    // Hover needs move events while no button is held.
    setMouseTracking(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalScrollBar()->setSingleStep(assetlook::rowHeight / 2);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(u"QListView { background: transparent; border: none; }"_s);

    m_fade->setDuration(assetlook::menuFadeMs);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    // A tick keeps the hover row and changes only the opacity. If a model change has set the row
    // to -1 meanwhile, updateRow() ignores it.
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_delegate->setHover(m_delegate->hoverRow(), value.toReal());
        updateRow(m_delegate->hoverRow());
    });
    // The rows move when the list changes: the row under the mouse is found again on the next move.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        m_delegate->setHover(-1, 0);
        m_delegate->clearCache();
    });
    // Going back to -1 also makes the next mouse move count as a change in setHoverRow(), even if
    // it lands on the same row number.
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this] { m_delegate->setHover(-1, 0); });
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, [this] { m_delegate->setHover(-1, 0); });
}

int AssetListView::hoverRow() const
{
    return m_delegate->hoverRow();
}

void AssetListView::setDark(bool dark)
{
    m_delegate->setDark(dark);
    viewport()->update();
}

void AssetListView::updateRow(int row)
{
    if (row >= 0 && row < m_model->rowCount())
        viewport()->update(visualRect(m_model->index(row)));
}

void AssetListView::setHoverRow(int row)
{
    const int old = m_delegate->hoverRow();
    // Moves within one row end here; otherwise each of them would restart the fade from 0.
    if (old == row)
        return;
    m_fade->stop();
    m_delegate->setHover(row, 0);
    updateRow(old);
    updateRow(row);
    // Only asset rows have a button that fades in; a header's hover is drawn at full strength at
    // once.
    if (row >= 0 && m_model->kind(row) == AssetListModel::Kind::Asset)
        m_fade->start();
}

void AssetListView::mouseMoveEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    setHoverRow(index.isValid() ? index.row() : -1);
    const bool clickable = index.isValid();
    viewport()->setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QListView::mouseMoveEvent(event);
}

void AssetListView::leaveEvent(QEvent *event)
{
    setHoverRow(-1);
    QListView::leaveEvent(event);
}

void AssetListView::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // -1 means no row to act on, since it never equals a valid row on release. The current row
    // moves with any button, so the keyboard carries on from a right-clicked row too.
    m_pressedRow = event->button() == Qt::LeftButton && index.isValid() ? index.row() : -1;
    if (index.isValid())
        setCurrentIndex(index);
    setFocus(Qt::MouseFocusReason);
    event->accept();
}

void AssetListView::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    // Cleared in the same step, so an early return leaves no old press behind. A press on row 3
    // released on row 5 does nothing; within one row, the part under the release decides.
    const int pressed = std::exchange(m_pressedRow, -1);
    event->accept();
    if (event->button() != Qt::LeftButton || !index.isValid() || index.row() != pressed)
        return;
    const int row = index.row();
    const QRect rect = visualRect(index);
    switch (m_delegate->partAt(rect, row, pos)) {
    case AssetRowDelegate::Part::Menu: {
        const QRect menu = m_delegate->geometry(rect, row).menu;
        openMenu(row, viewport()->mapToGlobal(menu.bottomLeft()));
        break;
    }
    case AssetRowDelegate::Part::Rename:
        Q_EMIT renameRequested(m_model->category(row));
        break;
    case AssetRowDelegate::Part::Fold:
        toggleGroup(row);
        break;
    case AssetRowDelegate::Part::Row:
        activate(row);
        break;
    case AssetRowDelegate::Part::None:
        break;
    }
}

void AssetListView::activate(int row)
{
    if (m_model->kind(row) == AssetListModel::Kind::Group)
        toggleGroup(row);
    else
        Q_EMIT openRequested(row);
}

void AssetListView::toggleGroup(int headerRow)
{
    if (headerRow < 0 || headerRow >= m_model->rowCount() || m_model->kind(headerRow) != AssetListModel::Kind::Group)
        return;
    const QString category = m_model->category(headerRow);
    const bool expand = !m_model->isExpanded(category);
    m_model->setExpanded(category, expand);
    // Folding may have removed the row that was current, so the header takes over and the keyboard
    // keeps its place.
    const QModelIndex header = m_model->index(m_model->groupRow(category));
    setCurrentIndex(header);
    if (expand) {
        // The whole group in view where it fits, its header at least.
        scrollTo(m_model->index(m_model->groupEndRow(category)), QAbstractItemView::EnsureVisible);
        // Must come second: in a group taller than the view, showing the last row pushes the
        // header out, and this call brings it back.
        scrollTo(header, QAbstractItemView::EnsureVisible);
    }
}

QMenu *AssetListView::openMenu(int row, const QPoint &globalPos)
{
    if (row < 0 || row >= m_model->rowCount() || m_model->kind(row) != AssetListModel::Kind::Asset)
        return nullptr;
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setAccessibleName(u"Asset actions"_s);
    // The list may change while the menu is open. A persistent index follows its row when another
    // group folds; a model reset invalidates it, and then both actions do nothing instead of
    // hitting a different asset.
    const QPersistentModelIndex index = m_model->index(row);
    menu->addAction(u"Edit"_s, this, [this, index] {
        if (index.isValid())
            Q_EMIT editRequested(index.row());
    });
    menu->addAction(u"Delete"_s, this, [this, index] {
        if (index.isValid())
            Q_EMIT deleteRequested(index.row());
    });
    // popup() does not wait for a choice, so the returned pointer is good only until the menu
    // closes.
    menu->popup(globalPos);
    return menu;
}

void AssetListView::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    const int row = current.isValid() ? current.row() : -1;
    const bool group = row >= 0 && m_model->kind(row) == AssetListModel::Kind::Group;
    // A key that does not suit the current row leaves the switch by break and goes to QListView,
    // which also handles Up and Down.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (row >= 0) {
            activate(row);
            return;
        }
        break;
    case Qt::Key_Space:
        if (group) {
            toggleGroup(row);
            return;
        }
        break;
    case Qt::Key_F2:
        if (group) {
            Q_EMIT renameRequested(m_model->category(row));
            return;
        }
        break;
    case Qt::Key_Menu:
        if (row >= 0 && !group) {
            openMenu(row, viewport()->mapToGlobal(visualRect(current).center()));
            return;
        }
        break;
    case Qt::Key_F10:
        if (event->modifiers() & Qt::ShiftModifier && row >= 0 && !group) {
            openMenu(row, viewport()->mapToGlobal(visualRect(current).center()));
            return;
        }
        break;
    default:
        break;
    }
    QListView::keyPressEvent(event);
}

void AssetListView::contextMenuEvent(QContextMenuEvent *event)
{
    // A request from the keyboard is not tied to what lies under the mouse, so it takes the
    // current row.
    const QModelIndex index = event->reason() == QContextMenuEvent::Mouse ? indexAt(event->pos()) : currentIndex();
    if (!index.isValid() || m_model->kind(index.row()) != AssetListModel::Kind::Asset)
        return;
    openMenu(index.row(), event->globalPos());
}

} // namespace velmo

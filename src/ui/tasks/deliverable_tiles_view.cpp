/*
 * Shows the model's files as wrapping tiles and keeps one real button over the close icon of the
 * current tile. Icon clicks, keys and that button all remove through removeAt(), which changes the
 * model. fitTilesTo() derives tile and grid size from the width, and placeRemoveButton() follows
 * changes of the model, the current tile, the scroll position and the view's geometry or
 * visibility.
 */
#include "tasks/deliverable_tiles_view.h"

#include "constants/colors.h"
#include "constants/task_board_style.h"
#include "kit/glyph_icon.h"
#include "tasks/deliverable_list_model.h"
#include "tasks/deliverable_tile_delegate.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QToolButton>

#include <cmath>

namespace velmo {

using namespace Qt::StringLiterals;

DeliverableTilesView::DeliverableTilesView(DeliverableListModel *model, QWidget *parent)
    : QListView(parent), m_model(model)
{
    setViewMode(QListView::ListMode);
    // Left-to-right flow with wrapping fills one row before starting the next, and Adjust lays the
    // tiles out again on a resize.
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setUniformItemSizes(true);
    setLayoutMode(QListView::SinglePass);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(u"QListView { background: transparent; outline: none; }"_s);
    m_delegate = new DeliverableTileDelegate(this);
    setItemDelegate(m_delegate);
    setModel(m_model);
    connect(m_delegate, &DeliverableTileDelegate::removeRequested, this,
            [this](const QModelIndex &index) { removeAt(index.row()); });

    // Beside the view, not inside it, so that screen readers reach it; it stands
    // over the current tile's close icon.
    m_remove = new QToolButton(parent ? parent : viewport());
    m_remove->setIcon(glyphIcon(taskdialog::closeIcon, colors::accent, 18));
    m_remove->setAutoRaise(true);
    m_remove->setCursor(Qt::PointingHandCursor);
    m_remove->setToolTip(u"Remove"_s);
    m_remove->setFocusPolicy(Qt::StrongFocus);
    m_remove->hide();
    connect(m_remove, &QToolButton::clicked, this, [this] { removeAt(currentIndex().row()); });
    // These two signals share one signature and so fit in one list; modelReset differs and is
    // connected on its own. Connecting after setModel() lets the view's own handlers run before
    // the button is placed.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_model, signal, this, [this] { placeRemoveButton(); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { placeRemoveButton(); });
}

void DeliverableTilesView::fitTilesTo(int width)
{
    // Whole grid cells across the width: a cell wider than the room left in a
    // row would start a new row.
    const int spacing = taskdialog::uploadTileSpacing;
    const int room = qMax(1, width);
    // With a maximum of 200 and a spacing of 20, a width of 700 gives ceil(700 / 220) = 4 columns,
    // cells of 175, tiles of 155 x 77 and a grid of 175 x 97. Rounding up makes tiles shrink to
    // fill the row.
    const int columns = qMax(1, static_cast<int>(std::ceil(double(room) / (taskdialog::uploadTileMaxWidth + spacing))));
    const int cell = room / columns;
    const int tileWidth = qBound(40, cell - spacing, taskdialog::uploadTileMaxWidth);
    const QSize tile(tileWidth, tileWidth / 2);
    const QSize grid(qMax(cell, tileWidth), tile.height() + spacing);
    // Stops here when nothing changed, which spares a new layout on resizes that give the same
    // tiles.
    if (tile == m_delegate->tileSize() && gridSize() == grid)
        return;
    m_delegate->setTileSize(tile);
    setGridSize(grid);
    placeRemoveButton();
}

void DeliverableTilesView::removeAt(int row)
{
    // Also catches the -1 that an invalid current index gives as its row.
    if (row < 0 || row >= m_model->rowCount())
        return;
    // Read before the removal, because that can hide the button and so take its focus away.
    const bool hadFocus = hasFocus() || m_remove->hasFocus();
    m_model->removeEntry(row);
    // The next entry (or the last) becomes the current one, for the next removal.
    if (m_model->rowCount() > 0) {
        // Removing row 2 of 5 makes the new row 2 current; removing row 4, the last, makes row 3
        // current.
        setCurrentIndex(m_model->index(qMin(row, m_model->rowCount() - 1)));
        if (hadFocus && !m_remove->hasFocus())
            setFocus(Qt::OtherFocusReason);
    }
    placeRemoveButton();
}

void DeliverableTilesView::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && currentIndex().isValid()) {
        removeAt(currentIndex().row());
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void DeliverableTilesView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QListView::currentChanged(current, previous);
    placeRemoveButton();
}

void DeliverableTilesView::showEvent(QShowEvent *event)
{
    QListView::showEvent(event);
    placeRemoveButton();
}

void DeliverableTilesView::hideEvent(QHideEvent *event)
{
    QListView::hideEvent(event);
    // A button placed beside the view is not its child and would stay on screen when only the view
    // is hidden.
    if (m_remove && m_remove->parentWidget() != viewport())
        m_remove->hide();
}

void DeliverableTilesView::moveEvent(QMoveEvent *event)
{
    QListView::moveEvent(event);
    // A button beside the view is placed in the parent's coordinates, so it has to follow when the
    // view moves.
    placeRemoveButton();
}

void DeliverableTilesView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    // A wrapping list lays out rows in the width left beside a vertical scroll
    // bar, shown or not.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
    // The scroll bar's width is taken off even while the bar is hidden, so its appearance does not
    // change the columns. A width of 716 with a 15 px bar leaves 700.
    fitTilesTo(maximumViewportSize().width() - bar - 1);
    placeRemoveButton();
}

void DeliverableTilesView::scrollContentsBy(int dx, int dy)
{
    QListView::scrollContentsBy(dx, dy);
    placeRemoveButton();
}

void DeliverableTilesView::updateGeometries()
{
    QListView::updateGeometries();
    placeRemoveButton();
}

void DeliverableTilesView::placeRemoveButton()
{
    // The constructor's setters can lead to overrides such as updateGeometries() before the button
    // exists.
    if (!m_remove)
        return;
    const QModelIndex current = currentIndex();
    if (!current.isValid()) {
        if (m_model->rowCount() == 0) {
            m_remove->hide();
            return;
        }
        // Keep a tile current, so that the remove button can be reached.
        const QSignalBlocker blocker(selectionModel());
        // Blocked signals keep currentChanged() from re-entering this method, and NoUpdate leaves
        // the selection as it is. Row 0 is now current, so the call below goes only one level
        // deep.
        selectionModel()->setCurrentIndex(m_model->index(0), QItemSelectionModel::NoUpdate);
        placeRemoveButton();
        return;
    }
    m_remove->setAccessibleName(u"Remove "_s + current.data(Qt::DisplayRole).toString());
    const QRect icon = m_delegate->closeRect(visualRect(current));
    if (m_remove->parentWidget() == viewport()) {
        m_remove->setGeometry(icon);
    } else {
        // The icon's rectangle is in viewport coordinates and must be mapped to the parent;
        // raise() then keeps the button above the view, its sibling.
        m_remove->setGeometry(QRect(viewport()->mapTo(m_remove->parentWidget(), icon.topLeft()), icon.size()));
        m_remove->raise();
    }
    // Shown while its tile is in view (and the list itself is shown).
    m_remove->setVisible(isVisible() && viewport()->rect().contains(icon));
}

} // namespace velmo

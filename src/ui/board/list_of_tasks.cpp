/*
 * Shows the cards of one column in a list view that works from estimated heights and replaces them
 * with exact ones near the viewport. Changes in the model mark the layout dirty; doItemsLayout
 * then measures the cards about to appear, runs the base layout and corrects what is left, and
 * scrolling repeats that correction. Keys, taps and menu requests end in toggleCard, openMenu or
 * openDeliverable, which check their row first because it may come from a signal or an outside
 * caller. The model holds tasks, expansion and heights, so the view keeps just its layout flags.
 */
#include "board/list_of_tasks.h"

#include "board/download_file.h"
#include "board/popup_menu_button_widget.h"
#include "board/task_board_model.h"
#include "board/task_card_delegate.h"
#include "board/task_card_layout.h"
#include "board/task_list_accessible.h"
#include "constants/task_board_style.h"
#include "controllers/project_controller.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QMenu>
#include <QScrollBar>

namespace velmo {

ListOfTasks::ListOfTasks(std::shared_ptr<ProjectController> controller, TaskStatus status,
                         const QColor &stripColor, QWidget *parent)
    : QListView(parent), m_controller(std::move(controller))
{
    // Initialising a static runs the lambda once per process, so the second and third column do
    // not install the factory again.
    static const bool accessible = [] {
        QAccessible::installFactory(&TaskListAccessible::factory);
        return true;
    }();
    Q_UNUSED(accessible);
    // The model takes m_controller because the parameter has been moved from by now. It must exist
    // before the delegate, which is handed a pointer to it.
    m_model = new TaskBoardModel(m_controller, status, this);
    m_delegate = new TaskCardDelegate(this, m_model, stripColor);
    setModel(m_model);
    setItemDelegate(m_delegate);
    setLayoutMode(QListView::SinglePass);
    // Collapsed and expanded cards differ in height, so the view has to ask for the size of each
    // row.
    setUniformItemSizes(false);
    setResizeMode(QListView::Adjust);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The focused card is the selected one: the arrow keys choose a card.
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFocusPolicy(Qt::StrongFocus);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    setSpacing(0);
    // The panel behind the cards shows through (a palette, not a style sheet: style
    // sheets make every show and repaint of the view slower).
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Window, Qt::transparent);
    setPalette(pal);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(24);
    verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }"
        "QScrollBar::handle:vertical { background: rgba(149, 136, 144, 170); border-radius: 3px; min-height: 32px; }"
        "QScrollBar::handle:vertical:hover { background: rgba(115, 104, 121, 220); }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
    setAccessibleName(taskStatusText(status));

    connect(m_delegate, &TaskCardDelegate::toggleRequested, this, &ListOfTasks::toggleCard);
    connect(m_delegate, &TaskCardDelegate::menuRequested, this,
            [this](int row, const QPoint &pos) { openMenu(row, pos); });
    connect(m_delegate, &TaskCardDelegate::deliverableRequested, this, &ListOfTasks::openDeliverable);
    // Scrolling brings cards with estimated heights into view; they are measured as they arrive.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { measureVisibleRows(); });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &ListOfTasks::rowsChanged);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &ListOfTasks::rowsChanged);
    connect(m_model, &QAbstractItemModel::modelReset, this, &ListOfTasks::rowsChanged);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, &ListOfTasks::rowsChanged);
    connect(m_model, &QAbstractItemModel::rowsMoved, this, &ListOfTasks::rowsChanged);
    // A card whose task changed may have another height: the column is laid out again.
    connect(m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &, const QModelIndex &, const QList<int> &roles) {
                // A change that names roles, such as the one setExpanded sends, is left alone
                // here: toggleCard runs the layout itself. Replaced tasks are announced without
                // roles and do need a new layout.
                if (!roles.isEmpty())
                    return;
                m_layoutDirty = true;
                scheduleDelayedItemsLayout();
            });
    auto dirty = [this] { m_layoutDirty = true; };
    // Without this mark the layout that toggleCard asks for would be skipped and the card would
    // keep its old height.
    connect(m_model, &TaskBoardModel::expansionChanged, this, dirty);
}

ListOfTasks::~ListOfTasks() = default;

void ListOfTasks::rowsChanged()
{
    m_layoutDirty = true;
    if (QAccessible::isActive()) {
        // The cast gives null when the view's interface is of another type, and then there are no
        // cached items to reset.
        if (auto *cards = dynamic_cast<TaskListAccessible *>(QAccessible::queryAccessibleInterface(this)))
            cards->reset();
    }
}

void ListOfTasks::focusInEvent(QFocusEvent *event)
{
    QListView::focusInEvent(event);
    // Arriving by keyboard lands on a card, so that the keys act at once.
    if (!currentIndex().isValid() && m_model->rowCount() > 0 && event->reason() != Qt::MouseFocusReason)
        setCurrentIndex(m_model->index(0));
}

void ListOfTasks::setDark(bool dark)
{
    m_delegate->setDark(dark);
    viewport()->update();
}

void ListOfTasks::doItemsLayout()
{
    // A hidden view passes this test even when nothing changed, since its cards have not been
    // measured yet.
    if (!m_layoutDirty && isVisible())
        return;
    // Measuring comes before the base layout so that the layout already reads exact heights for
    // the cards at the top of the viewport.
    premeasure();
    QListView::doItemsLayout();
    // The flag stays set while the view is hidden, because both measuring steps return early then.
    // The first layout after it is shown therefore does the full work.
    m_layoutDirty = !isVisible();
    measureVisibleRows();
}

void ListOfTasks::resizeEvent(QResizeEvent *event)
{
    // Card heights depend on the width. The flag is set before the base handler so that a layout
    // requested from there is not skipped.
    m_layoutDirty = true;
    QListView::resizeEvent(event);
}

// Starts at the card under the viewport's top edge, or at row 0 when there is none, and adds up
// heights until the viewport is filled. With a viewport 600 high and cards of 150, four cards are
// measured.
void ListOfTasks::premeasure()
{
    const int rows = m_model->rowCount();
    if (rows == 0 || !isVisible())
        return;
    const int width = m_delegate->itemWidth();
    QModelIndex first = indexAt(QPoint(width / 2, 0));
    int row = first.isValid() ? first.row() : 0;
    int covered = 0;
    const int needed = viewport()->height();
    for (; row < rows && covered < needed; ++row) {
        m_model->measure(row, width);
        covered += m_model->itemHeight(row, width);
    }
}

void ListOfTasks::measureVisibleRows()
{
    if (m_measuring || m_model->rowCount() == 0 || !isVisible())
        return;
    // Moving the scroll bar below emits valueChanged, which calls this method again; the flag
    // makes that inner call return at once.
    m_measuring = true;
    const int width = m_delegate->itemWidth();
    // A little beyond the bottom edge, so that scrolling relayouts less often.
    const int bottom = viewport()->height() * 3 / 2;
    // Exact heights shift the cards and may pull new ones into range, so the work repeats until a
    // pass changes nothing. Four passes are the limit, which bounds the cost of one scroll step.
    for (int pass = 0; pass < 4; ++pass) {
        QModelIndex first = indexAt(QPoint(width / 2, 0));
        if (!first.isValid())
            first = m_model->index(0);
        bool changed = false;
        for (int row = first.row(); row < m_model->rowCount(); ++row) {
            const QRect rect = visualRect(m_model->index(row));
            if (rect.top() > bottom)
                break;
            changed |= m_model->measure(row, width);
        }
        if (!changed)
            break;
        // Cards above the viewport may still have estimated heights, and the estimate moves as
        // more cards are measured. If the first card's top goes from -30 to -10, the bar advances
        // by 20 and the card is back at -30.
        const int anchorTop = visualRect(first).top();
        // The base layout is called directly, as the override returns early for a visible view
        // whose dirty flag is clear.
        QListView::doItemsLayout();
        QScrollBar *bar = verticalScrollBar();
        bar->setValue(bar->value() + visualRect(first).top() - anchorTop);
    }
    m_measuring = false;
}

void ListOfTasks::toggleCard(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    m_model->setExpanded(row, !m_model->isExpanded(row));
    // The layout runs now, not delayed, because the rectangle read below must already have the
    // card's new height.
    doItemsLayout();
    const QModelIndex index = m_model->index(row);
    setCurrentIndex(index);
    const QRect rect = visualRect(index);
    // A card of 900 in a viewport of 600 cannot fit, so its top is shown. The same goes for a card
    // that starts above the viewport; others scroll just as far as needed.
    const bool tall = rect.height() > viewport()->height() || rect.top() < 0;
    scrollTo(index, tall ? QAbstractItemView::PositionAtTop : QAbstractItemView::EnsureVisible);
}

QMenu *ListOfTasks::openMenu(int row, const QPoint &globalPos)
{
    if (row < 0 || row >= m_model->rowCount())
        return nullptr;
    return popupMenuButtonWidget(m_controller, m_model->task(row), globalPos, this);
}

QMenu *ListOfTasks::openMenu(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return nullptr;
    const QModelIndex index = m_model->index(row);
    // Scrolling first makes visualRect return a place on screen, where the menu can open beside
    // its card.
    scrollTo(index);
    const QRect card = visualRect(index);
    QPoint anchor = card.topRight() + QPoint(-board::cardMargin - 8, board::cardMargin + 8);
    // The layout's rectangles are relative to the card, so the card's corner is added to place the
    // menu under the button.
    if (m_model->isExpanded(row)) {
        const TaskCardLayout &l = m_model->layout(row, m_delegate->itemWidth());
        anchor = card.topLeft() + l.menuButton.bottomLeft().toPoint();
    }
    // On a very narrow card the offset from the right could pass the left edge; the menu then
    // opens at that edge.
    anchor.setX(qMax(card.left(), anchor.x()));
    return openMenu(row, viewport()->mapToGlobal(anchor));
}

QRect ListOfTasks::cardRect(int row) const
{
    return visualRect(m_model->index(row));
}

void ListOfTasks::openDeliverable(int row, int deliverable)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    // The tile number is checked separately from the row, since the task may now have fewer
    // deliverables than when its card was painted.
    const auto &tiles = m_model->task(row).deliverables;
    if (deliverable < 0 || deliverable >= tiles.size())
        return;
    downloadFile(tiles.at(deliverable).urlDownload, tiles.at(deliverable).filename);
}

void ListOfTasks::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    const bool menuKey = event->key() == Qt::Key_Menu
                         || (event->key() == Qt::Key_F10 && (event->modifiers() & Qt::ShiftModifier));
    // These keys are used up here when there is a current card. Without one they go on to the base
    // class.
    if (current.isValid() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
                              || event->key() == Qt::Key_Space)) {
        toggleCard(current.row());
        return;
    }
    if (current.isValid() && menuKey) {
        openMenu(current.row());
        return;
    }
    QListView::keyPressEvent(event);
}

void ListOfTasks::contextMenuEvent(QContextMenuEvent *event)
{
    const QModelIndex index = indexAt(viewport()->mapFromGlobal(event->globalPos()));
    if (event->reason() != QContextMenuEvent::Mouse) {
        // A request from the keyboard is meant for the current card, wherever the pointer is. The
        // card at the event's position serves when no card is current.
        const QModelIndex target = currentIndex().isValid() ? currentIndex() : index;
        if (target.isValid()) {
            openMenu(target.row());
            return;
        }
    }
    QListView::contextMenuEvent(event);
}

void ListOfTasks::mouseMoveEvent(QMouseEvent *event)
{
    QListView::mouseMoveEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (index.isValid()) {
        const auto &l = m_model->layout(index.row(), m_delegate->itemWidth());
        // hitTest expects a point relative to the card: with a card at (0, 120), the pointer at
        // (40, 150) becomes (40, 30).
        const QPointF local = event->position() - visualRect(index).topLeft();
        if (l.hitTest(local) != TaskCardLayout::Hit::None)
            shape = Qt::PointingHandCursor;
    }
    // The cursor is set when its shape differs, not on each mouse move.
    if (viewport()->cursor().shape() != shape)
        viewport()->setCursor(shape);
}

} // namespace velmo

/*
 * Lays out and scrolls a list of notes of unequal height, measuring rows near the place being
 * shown instead of the whole list. A layout passes through doItemsLayout(), which measures from
 * the top of the view, lets QListView place the rows, then corrects those on screen; scrolling
 * repeats that correction. m_layoutDirty records that the rows must be placed again, and
 * m_measuring stops the correction from calling itself through the scroll bar. The model supplies
 * heights and cards to the delegate, the text selector and the input handlers, which end in
 * openFile(), copyText() or openMenu() with a row number.
 */
#include "notes/notes_list_view.h"

#include "board/download_file.h"
#include "constants/notes_style.h"
#include "controllers/notes_controller.h"
#include "notes/note_delegate.h"
#include "notes/note_layout.h"
#include "notes/note_pictures.h"
#include "notes/note_text_selector.h"
#include "notes/notes_list_model.h"

#include <QApplication>
#include <QClipboard>
#include <QEasingCurve>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVariantAnimation>

namespace velmo {

using namespace Qt::StringLiterals;

NotesListView::NotesListView(std::shared_ptr<NotesController> controller, QWidget *parent)
    : QListView(parent), m_controller(std::move(controller))
{
    setObjectName(u"notesList"_s);
    setAccessibleName(u"Notes"_s);
    m_model = new NotesListModel(m_controller, this);
    // The picture callback holds a weak pointer, so it does not keep the controller alive; once
    // the controller is gone it yields an empty QUrl. The constructor argument has already been
    // moved from, so m_controller is the one to copy.
    const std::weak_ptr<NotesController> weak = m_controller;
    m_pictures = new NotePictures(
        [weak](FilePicture kind) {
            const auto c = weak.lock();
            return c ? c->thumbnailUrl(kind) : QUrl();
        },
        this);
    m_delegate = new NoteDelegate(this, m_model, m_controller, m_pictures);
    m_selector = new NoteTextSelector(this, m_model, m_delegate);
    setModel(m_model);
    setItemDelegate(m_delegate);
    setLayoutMode(QListView::SinglePass);
    setUniformItemSizes(false);
    setResizeMode(QListView::Adjust);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    // Without tracking, move events arrive only while a button is held, and mouseMoveEvent() could
    // neither change the cursor on hover nor bring up the text editor.
    setMouseTracking(true);
    setSpacing(0);
    QPalette pal = palette();
    // Base and window colours are transparent so that the background painted by the parent shows
    // through; NotesSection fills it in its paintEvent().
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

    m_toEnd = new QVariantAnimation(this);
    m_toEnd->setDuration(notes::scrollToEndMs);
    m_toEnd->setEasingCurve(QEasingCurve::OutCubic);
    m_toEnd->setStartValue(0.0);
    m_toEnd->setEndValue(1.0);
    connect(m_toEnd, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        // Towards the end as it stands now: notes measured on the way may move it.
        QScrollBar *bar = verticalScrollBar();
        const int from = m_toEnd->property("from").toInt();
        // With from = 200 and a maximum of 1000, the value 0.5 gives 600. If measuring raises the
        // maximum to 1200 meanwhile, the same 0.5 gives 700, and the last step still lands on the
        // real end.
        bar->setValue(from + qRound((bar->maximum() - from) * value.toReal()));
    });

    connect(m_delegate, &NoteDelegate::fileRequested, this, &NotesListView::openFile);
    connect(m_pictures, &NotePictures::pictureArrived, viewport(), qOverload<>(&QWidget::update));
    // Sizes and progress lead to a repaint alone: the rows are neither measured nor placed again.
    m_controller->fileSizes().observe(viewport(), [this] { viewport()->update(); });
    m_controller->commentFileProgress().observe(viewport(), [this] { viewport()->update(); });
    // A scroll brings in rows that may not have been measured at this width yet.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { measureVisibleRows(); });
    // Inserting, removing or reordering rows can put another note at the row number the selector
    // holds, so the editor is released along with marking the layout as stale.
    const auto dirty = [this] {
        m_layoutDirty = true;
        m_selector->release(true);
    };
    connect(m_model, &QAbstractItemModel::rowsInserted, this, dirty);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, dirty);
    connect(m_model, &QAbstractItemModel::modelReset, this, dirty);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, dirty);
    connect(m_model, &NotesListModel::noteAppended, this, [this] { scrollToEnd(true); });
}

NotesListView::~NotesListView() = default;

void NotesListView::setDark(bool dark)
{
    m_delegate->setDark(dark);
    if (m_selector->row() >= 0)
        m_selector->release(true);
    viewport()->update();
}

void NotesListView::setAvatar(const QImage &photo, const QString &letter)
{
    m_delegate->setAvatar(photo, letter);
    viewport()->update();
}

// Returns early when the view is visible and nothing has changed, which keeps repeated layout
// requests cheap. While the view is hidden both measuring steps do nothing, so the flag stays true
// and the first layout after it is shown does the full work. Code that changes row heights has to
// set m_layoutDirty first or call the base version, as measureVisibleRows() does.
void NotesListView::doItemsLayout()
{
    if (!m_layoutDirty && isVisible())
        return;
    premeasure();
    QListView::doItemsLayout();
    m_layoutDirty = !isVisible();
    measureVisibleRows();
}

// A new width wraps the text differently, so the old heights no longer hold. The flag has to be
// set here, because the layout that the Adjust mode asks for goes through doItemsLayout() and
// would otherwise be skipped.
void NotesListView::resizeEvent(QResizeEvent *event)
{
    m_layoutDirty = true;
    m_selector->release(true);
    QListView::resizeEvent(event);
}

void NotesListView::scrollContentsBy(int dx, int dy)
{
    QListView::scrollContentsBy(dx, dy);
    // The editor lies over a note, so it is placed again once the base class has moved the
    // contents.
    m_selector->reposition();
}

// Measures rows from the one at the top edge until their heights fill the view, so that the base
// layout starts from real heights. In a view 600 high with notes of 250, it stops after three rows
// (750). The top note counts in full even if it is partly scrolled off, so the sum can fall short;
// measureVisibleRows() picks up the rest.
void NotesListView::premeasure()
{
    const int rows = m_model->rowCount();
    if (rows == 0 || !isVisible())
        return;
    const int width = m_delegate->itemWidth();
    const QModelIndex first = indexAt(QPoint(width / 2, 0));
    int covered = 0;
    for (int row = first.isValid() ? first.row() : 0; row < rows && covered < viewport()->height(); ++row) {
        m_model->measure(row, width);
        covered += m_model->itemHeight(row, width);
    }
}

// Works upwards from the last row until one view height is covered, so that the scroll range near
// the end rests on real heights before scrollToEnd() reads the maximum. Unlike premeasure(), it
// also runs while the view is hidden.
void NotesListView::measureLastRows()
{
    const int width = m_delegate->itemWidth();
    int covered = 0;
    for (int row = m_model->rowCount() - 1; row >= 0 && covered < viewport()->height(); --row) {
        m_model->measure(row, width);
        covered += m_model->itemHeight(row, width);
    }
}

// Measures the rows on screen and lays out again until no height changes. New heights can pull
// further rows into range, hence the repeated passes; four is the limit, so one call cannot go on
// endlessly. Setting the scroll bar below triggers this method again through valueChanged, and
// m_measuring makes that inner call return at once.
void NotesListView::measureVisibleRows()
{
    if (m_measuring || m_model->rowCount() == 0 || !isVisible())
        return;
    m_measuring = true;
    const int width = m_delegate->itemWidth();
    // A little beyond the bottom edge, so that scrolling lays out again less often.
    const int bottom = viewport()->height() * 3 / 2;
    for (int pass = 0; pass < 4; ++pass) {
        QModelIndex first = indexAt(QPoint(width / 2, 0));
        if (!first.isValid())
            first = m_model->index(0);
        bool changed = false;
        for (int row = first.row(); row < m_model->rowCount(); ++row) {
            if (visualRect(m_model->index(row)).top() > bottom)
                break;
            changed |= m_model->measure(row, width);
        }
        if (!changed)
            break;
        // Keep the first note on screen where it was.
        const int anchorTop = visualRect(first).top();
        // The base version is called directly: the override would return early on a clean flag, or
        // measure all over again on a dirty one.
        QListView::doItemsLayout();
        QScrollBar *bar = verticalScrollBar();
        // If the first note's top was at -30 and the new layout puts it at 10, the bar moves on by
        // 40 and the note is back at -30. During the animated scroll this is left out, since the
        // animation sets the bar itself.
        if (!isScrollingToEnd())
            bar->setValue(bar->value() + visualRect(first).top() - anchorTop);
    }
    m_measuring = false;
}

void NotesListView::scrollToEnd(bool animated)
{
    if (m_model->rowCount() == 0)
        return;
    // The last rows are measured before the layout, so that the maximum used below already counts
    // their real heights.
    measureLastRows();
    if (m_layoutDirty || !isVisible()) {
        m_layoutDirty = true;
        doItemsLayout();
    } else {
        // A clean, visible list would make the override return early, and the heights just
        // measured would not reach the scroll range.
        QListView::doItemsLayout();
    }
    // A running animation must stop even for a direct jump, or its next step would pull the bar
    // back.
    m_toEnd->stop();
    if (!animated) {
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
        return;
    }
    m_toEnd->setProperty("from", verticalScrollBar()->value());
    m_toEnd->start();
}

bool NotesListView::isScrollingToEnd() const
{
    return m_toEnd->state() == QAbstractAnimation::Running;
}

// Ignores a row or file number out of range and a file without an address. Menu entries call this
// some time after the menu was built, when the list may have become shorter.
void NotesListView::openFile(int row, int file)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    const NoteCard &card = m_model->card(row);
    if (file < 0 || file >= card.files.size() || card.files.at(file).url.isEmpty())
        return;
    downloadFile(card.files.at(file).url, card.files.at(file).name);
}

void NotesListView::copyText(int row) const
{
    if (row >= 0 && row < m_model->rowCount())
        QApplication::clipboard()->setText(m_model->card(row).text);
}

// Returns without waiting for a choice, and gives nullptr for a row out of range. The menu deletes
// itself on closing, so a caller must not keep the pointer beyond that.
QMenu *NotesListView::openMenu(int row, const QPoint &globalPos)
{
    if (row < 0 || row >= m_model->rowCount())
        return nullptr;
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setAccessibleName(u"Note"_s);
    menu->addAction(u"Copy text"_s, this, [this, row] { copyText(row); });
    const NoteCard &card = m_model->card(row);
    for (int i = 0; i < card.files.size(); ++i) {
        QAction *open = menu->addAction(u"Open %1"_s.arg(card.files.at(i).name), this, [this, row, i] {
            openFile(row, i);
        });
        // openFile() does nothing for an empty address, so such an entry is shown but cannot be
        // chosen.
        open->setEnabled(!card.files.at(i).url.isEmpty());
    }
    menu->popup(globalPos);
    return menu;
}

// These keys act on the current index, which exists although selection is switched off. Return is
// used up even for a note without files; keys not handled here, such as the arrows, go to the base
// class.
void NotesListView::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    const bool menuKey = event->key() == Qt::Key_Menu
                         || (event->key() == Qt::Key_F10 && (event->modifiers() & Qt::ShiftModifier));
    if (current.isValid() && event->matches(QKeySequence::Copy)) {
        copyText(current.row());
        return;
    }
    if (current.isValid() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        const NoteCard &card = m_model->card(current.row());
        if (card.files.size() == 1)
            openFile(current.row(), 0);
        else if (card.files.size() > 1)
            openMenu(current.row(), viewport()->mapToGlobal(visualRect(current).center()));
        return;
    }
    if (current.isValid() && menuKey) {
        openMenu(current.row(), viewport()->mapToGlobal(visualRect(current).center()));
        return;
    }
    QListView::keyPressEvent(event);
}

void NotesListView::contextMenuEvent(QContextMenuEvent *event)
{
    const QModelIndex index = indexAt(viewport()->mapFromGlobal(event->globalPos()));
    if (index.isValid()) {
        openMenu(index.row(), event->globalPos());
        return;
    }
    QListView::contextMenuEvent(event);
}

void NotesListView::mouseMoveEvent(QMouseEvent *event)
{
    QListView::mouseMoveEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (index.isValid()) {
        const NoteLayout &l = m_model->layout(index.row(), m_delegate->itemWidth());
        // hitTest() takes a position inside the note: with the note's top at 100, a pointer at 130
        // becomes 30.
        const QPointF local = event->position() - visualRect(index).topLeft();
        switch (l.hitTest(local)) {
        case NoteLayout::Hit::File:
            shape = Qt::PointingHandCursor;
            break;
        case NoteLayout::Hit::Text:
            // With a button held the editor stays where it is, so a drag across the list does not
            // bring it up on other notes.
            if (event->buttons() == Qt::NoButton)
                m_selector->showFor(index.row());
            break;
        case NoteLayout::Hit::Note:
        case NoteLayout::Hit::None:
            break;
        }
    }
    if (viewport()->cursor().shape() != shape)
        viewport()->setCursor(shape);
}

void NotesListView::leaveEvent(QEvent *event)
{
    QListView::leaveEvent(event);
    // The pointer went onto the editor or away from the list.
    if (m_selector->editor() && !m_selector->editor()->underMouse())
        m_selector->release();
}

} // namespace velmo

/*
 * Moves a single read-only editor from note to note so that painted text can be selected.
 * showFor() fills it and tells the delegate which row to leave unpainted, reposition() keeps it
 * over that row, and release() hides it and gives the text back to the delegate. m_row ties these
 * together: it is -1 while no note is covered, and then release() and reposition() do nothing.
 */
#include "notes/note_text_selector.h"

#include "constants/theme.h"
#include "kit/current_theme.h"
#include "notes/note_delegate.h"
#include "notes/note_layout.h"
#include "notes/notes_list_model.h"

#include <QListView>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QtMath>

namespace velmo {

using namespace Qt::StringLiterals;

NoteTextSelector::NoteTextSelector(QListView *view, NotesListModel *model, NoteDelegate *delegate)
    : QObject(view), m_view(view), m_model(model), m_delegate(delegate)
{
}

void NoteTextSelector::ensureEditor()
{
    if (m_editor)
        return;
    // As a child of the viewport it shares the coordinates of visualRect(), which reposition()
    // relies on, and it is deleted with the viewport.
    m_editor = new QPlainTextEdit(m_view->viewport());
    m_editor->setObjectName(u"noteTextSelector"_s);
    m_editor->setAccessibleName(u"Note text"_s);
    m_editor->setReadOnly(true);
    m_editor->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_editor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_editor->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // A document margin would shift the text and narrow its lines, so they would no longer match
    // the painted ones.
    m_editor->document()->setDocumentMargin(0);
    m_editor->setContentsMargins(0, 0, 0, 0);
    m_editor->setFont(notefonts::text());
    m_editor->viewport()->setCursor(Qt::IBeamCursor);
    m_editor->setAutoFillBackground(false);
    m_editor->viewport()->setAutoFillBackground(false);
    m_editor->hide();
}

// Needs an existing editor, so ensureEditor() has to run first. The transparent base lets the
// note's painted background show through.
void NoteTextSelector::setDark(bool dark)
{
    QPalette pal = m_editor->palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Window, Qt::transparent);
    pal.setColor(QPalette::Text, themeTextColor(dark));
    m_editor->setPalette(pal);
}

void NoteTextSelector::showFor(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    if (row == m_row && m_editor && m_editor->isVisible())
        return;
    // A selection the person made stays until they click elsewhere.
    if (m_editor && m_editor->isVisible() && m_editor->textCursor().hasSelection())
        return;
    ensureEditor();
    setDark(m_delegate->isDark());
    const int previous = m_row;
    // Set before reposition(), which returns at once while m_row is negative.
    m_row = row;
    m_editor->setPlainText(m_model->card(row).text);
    m_delegate->setTextHiddenRow(row);
    reposition();
    // The previous row is repainted because the delegate has to draw its text again.
    if (previous >= 0 && previous < m_model->rowCount())
        m_view->update(m_model->index(previous));
}

void NoteTextSelector::release(bool force)
{
    if (!m_editor || m_row < 0)
        return;
    if (!force && m_editor->textCursor().hasSelection())
        return;
    // Kept in a local because m_row is cleared before the repaint. The row may be gone by then if
    // the list shrank, hence the check below.
    const int row = m_row;
    m_row = -1;
    m_delegate->setTextHiddenRow(-1);
    m_editor->hide();
    if (row < m_model->rowCount())
        m_view->update(m_model->index(row));
}

void NoteTextSelector::reposition()
{
    if (!m_editor || m_row < 0)
        return;
    if (m_row >= m_model->rowCount()) {
        release(true);
        return;
    }
    const QModelIndex index = m_model->index(m_row);
    const QRect item = m_view->visualRect(index);
    if (!item.isValid() || !item.intersects(m_view->viewport()->rect())) {
        release(true);
        return;
    }
    // Asks for the layout at the delegate's item width, so the editor wraps where the painted text
    // does.
    const NoteLayout &l = m_model->layout(m_row, m_delegate->itemWidth());
    const QRectF text = l.text.rect.translated(item.topLeft());
    // Rounds outwards and adds a little room so nothing is cut off. A left of 60.4 and a width of
    // 200.3 become 60 and 202, reaching 262 where the text ends at 260.7.
    m_editor->setGeometry(QRect(qFloor(text.left()), qFloor(text.top()), qCeil(text.width()) + 1,
                                qCeil(text.height()) + 2));
    m_editor->show();
}

} // namespace velmo

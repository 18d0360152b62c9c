#pragma once

#include <QObject>
#include <QPointer>

class QListView;
class QPlainTextEdit;

namespace velmo {

class NoteDelegate;
class NotesListModel;

// Makes the painted text of a note selectable: an editor, made the first time it
// is needed and then reused, is laid over the text of the note under the pointer,
// showing the same text in the same font and width, read-only, so the mouse and
// the keyboard can select and copy it. The delegate leaves that note's text to
// the editor.
class NoteTextSelector : public QObject {
    Q_OBJECT
public:
    NoteTextSelector(QListView *view, NotesListModel *model, NoteDelegate *delegate);

    // Lays the editor over the text of this row (the pointer is on it).
    void showFor(int row);
    // Takes the editor away, unless it holds a selection or force is given.
    void release(bool force = false);
    // Follows the row after scrolling; releases it when it left the screen.
    void reposition();
    int row() const { return m_row; }
    // Null until a text was first pointed at.
    QPlainTextEdit *editor() const { return m_editor; }

private:
    void ensureEditor();
    void setDark(bool dark);

    QListView *m_view;
    NotesListModel *m_model;
    NoteDelegate *m_delegate;
    QPointer<QPlainTextEdit> m_editor;
    int m_row = -1;
};

} // namespace velmo

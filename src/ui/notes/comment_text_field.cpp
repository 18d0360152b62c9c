/*
 * A multi-line editor that takes over the Enter keys and leaves all other keys to QPlainTextEdit.
 * It only announces that sending was requested; the text is neither checked nor cleared here.
 */
#include "notes/comment_text_field.h"

#include <QKeyEvent>
#include <QTextCursor>

namespace velmo {

using namespace Qt::StringLiterals;

CommentTextField::CommentTextField(QWidget *parent) : QPlainTextEdit(parent)
{
    setObjectName(u"commentTextField"_s);
    setPlaceholderText(hint());
    setAccessibleName(hint());
    setTabChangesFocus(true);
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
}

QString CommentTextField::hint()
{
    return u"Add Comment..."_s;
}

void CommentTextField::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!enter) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    if (event->modifiers() & Qt::ShiftModifier) {
        // textCursor returns a copy, so the visible caret moves only with setTextCursor. With the
        // caret after the "a" of "abc", the text becomes "abc" plus a line break, and the "a" is
        // not split off.
        QTextCursor cursor = textCursor();
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(u"\n"_s);
        setTextCursor(cursor);
        return;
    }
    Q_EMIT sendRequested();
}

} // namespace velmo

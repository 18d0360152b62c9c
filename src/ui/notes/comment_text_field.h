#pragma once

#include <QPlainTextEdit>

namespace velmo {

// The composer's text field (commentTextfieldWidget): several lines, hint "Add
// Comment...". Enter without Shift asks to send; Shift+Enter adds a line break at
// the end of the text and puts the caret after it.
class CommentTextField : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CommentTextField(QWidget *parent = nullptr);

    static QString hint();

Q_SIGNALS:
    void sendRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace velmo

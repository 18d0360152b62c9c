#pragma once

#include "kit/decorated_box.h"

#include <memory>

class QLabel;

namespace velmo {

class CommentTextField;
class FilePreviewStrip;
class IconButton;
class NotesController;

// The composer (commentBox), in the theme box decoration: the text field with
// the attach and send icons at its right, the check's message under it, and the
// strip of attached files. Sending (the send icon, or Enter) refuses a text of at
// most four characters with "Comment must contain at least 5 characters"; else it
// posts through the controller and empties the field 50 ms later if it then
// holds at least five characters.
class CommentBox : public DecoratedBox {
    Q_OBJECT
public:
    explicit CommentBox(std::shared_ptr<NotesController> controller, QWidget *parent = nullptr);

    CommentTextField *field() const { return m_field; }
    IconButton *attachButton() const { return m_attach; }
    IconButton *sendButton() const { return m_send; }
    FilePreviewStrip *previews() const { return m_previews; }
    // The check's message, or "" while the text passes.
    QString errorText() const;

    // The field's check: true when the text has at least five characters.
    static bool passesCheck(const QString &text);
    static QString checkMessage();

    // Runs the check and, when it passes, posts (submitComment).
    void send();

Q_SIGNALS:
    // A post was handed to the controller.
    void submitted();

private:
    void relayout();

    std::shared_ptr<NotesController> m_controller;
    CommentTextField *m_field = nullptr;
    IconButton *m_attach = nullptr;
    IconButton *m_send = nullptr;
    QLabel *m_error = nullptr;
    FilePreviewStrip *m_previews = nullptr;
};

} // namespace velmo

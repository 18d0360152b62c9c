/*
 * Assembles the note composer and runs its send path. The send icon and the field's sendRequested
 * signal both end in send, which either shows the check's message or hands the text to the
 * controller, emits submitted and schedules the clearing of the field. Attachments take a separate
 * path: the attach icon asks the controller to pick files, and the preview strip is built on the
 * same controller.
 */
#include "notes/comment_box.h"

#include "constants/colors.h"
#include "constants/icons.h"
#include "constants/notes_style.h"
#include "controllers/notes_controller.h"
#include "kit/fonts.h"
#include "kit/icon_button.h"
#include "kit/kept_clear.h"
#include "kit/screen_size.h"
#include "notes/comment_text_field.h"
#include "notes/file_preview_strip.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace velmo {

using namespace Qt::StringLiterals;

CommentBox::CommentBox(std::shared_ptr<NotesController> controller, QWidget *parent)
    : DecoratedBox(lightThemeBoxDecoration, parent), m_controller(std::move(controller))
{
    setObjectName(u"commentBox"_s);
    setAccessibleName(u"Write a note"_s);
    setFollowsTheme(true);
    keepClearOfSnackBars(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 8, 8);
    column->setSpacing(4);

    auto *row = new QHBoxLayout();
    row->setSpacing(2);
    m_field = new CommentTextField(this);
    m_field->setFont(montserrat(notes::composerTextSize, 600));
    row->addWidget(m_field, 1);
    m_attach = new IconButton(icons::attachFile, notes::composerIconSize, colors::accent, u"Attach files"_s,
                              [this] { m_controller->pickCommentFiles(); }, this);
    m_send = new IconButton(icons::send, notes::composerIconSize, colors::accent, u"Send note"_s,
                            [this] { send(); }, this);
    row->addWidget(m_attach, 0, Qt::AlignTop);
    row->addWidget(m_send, 0, Qt::AlignTop);
    column->addLayout(row, 1);

    m_error = new QLabel(this);
    m_error->setObjectName(u"commentError"_s);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setFont(montserrat(notes::composerErrorSize, 600));
    QPalette errorPalette = m_error->palette();
    errorPalette.setColor(QPalette::WindowText, colors::error);
    m_error->setPalette(errorPalette);
    m_error->hide();
    column->addWidget(m_error);

    m_previews = new FilePreviewStrip(m_controller, this);
    column->addWidget(m_previews);

    connect(m_field, &CommentTextField::sendRequested, this, &CommentBox::send);
    // Typing can only take the message away, as soon as the text passes. Showing it is left to
    // send, so a user who has just begun a note is not warned.
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        if (m_error->isVisible() && passesCheck(m_field->toPlainText()))
            m_error->hide();
    });
    onScreenResize(this, [this] { relayout(); });
    // Sets the height for the current window; the callback above covers later resizes.
    relayout();
}

bool CommentBox::passesCheck(const QString &text)
{
    // Counts UTF-16 units, spaces and line breaks included: "abcd" (4) is refused and "abcde" (5)
    // passes. An emoji outside the basic plane counts as two.
    return text.size() > 4;
}

QString CommentBox::checkMessage()
{
    return u"Comment must contain at least 5 characters"_s;
}

QString CommentBox::errorText() const
{
    // isHidden tests the label's own hidden flag, so the message is still reported when the label
    // was shown but a parent window is not on screen. isVisible would be false there.
    return m_error->isHidden() ? QString() : m_error->text();
}

void CommentBox::relayout()
{
    // The window share applies only once it exceeds composerMinHeight, so a small window cannot
    // squash the composer.
    setMinimumHeight(qMax(notes::composerMinHeight, qRound(screenHeight(this) * notes::composerHeightShare)));
}

void CommentBox::send()
{
    const QString text = m_field->toPlainText();
    if (!passesCheck(text)) {
        m_error->setText(checkMessage());
        m_error->show();
        return;
    }
    m_error->hide();
    // Nothing is returned from this call, so submitted means that the text was handed over, not
    // that it was stored.
    m_controller->submitComment(text, QDateTime::currentDateTime());
    Q_EMIT submitted();
    QPointer<CommentTextField> field = m_field;
    // With this as the context object, the timer is dropped if the box is destroyed first. The
    // QPointer covers the field going away on its own. The length is measured again when the timer
    // fires, because the text may have changed in the meantime.
    QTimer::singleShot(notes::clearFieldAfterMs, this, [field] {
        if (field && field->toPlainText().size() >= 5)
            field->clear();
    });
}

} // namespace velmo

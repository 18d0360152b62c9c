/*
 * Provides a decorated text box that holds either a one-line or a multi-line editor, together with
 * a message for empty input. The constructor chooses the editor from maxLines, and the other
 * methods work on whichever one exists. Both editors paint their own hint over the base class's
 * output while they are empty. The message follows calls to validate(), not typing.
 */
#include "kit/pop_up_text_field.h"

#include "constants/colors.h"
#include "constants/sizes.h"
#include "kit/fonts.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace velmo {

namespace {

QFont fieldFont()
{
    return montserrat(sizes::popUpTextFieldFontSize, 600);
}

QFont hintFont()
{
    return montserrat(sizes::popUpTextFieldFontSize, 600, sizes::popUpHintLetterSpacing);
}

void styleEditor(QWidget *editor)
{
    // Base and window are made transparent so that the surrounding box shows through the editor.
    QPalette palette = editor->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Window, Qt::transparent);
    palette.setColor(QPalette::Text, colors::accent);
    QColor selection = colors::accent;
    // 90 of 255 is about 35 % opacity, which keeps the selected text readable over the highlight.
    selection.setAlpha(90);
    palette.setColor(QPalette::Highlight, selection);
    palette.setColor(QPalette::HighlightedText, colors::darkAccent);
    editor->setPalette(palette);
    editor->setFont(fieldFont());
}

// A one-line field that draws its hint in the hint font (with letter spacing).
class HintLineEdit : public QLineEdit {
public:
    HintLineEdit(const QString &hint, QWidget *parent) : QLineEdit(parent), m_hint(hint)
    {
        setFrame(false);
        setAttribute(Qt::WA_MacShowFocusRect, false);
        styleEditor(this);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The base class paints first; the hint then goes on top of its background.
        QLineEdit::paintEvent(event);
        if (!text().isEmpty() || m_hint.isEmpty())
            return;
        QPainter p(this);
        p.setFont(hintFont());
        p.setPen(colors::accent);
        // While the text is empty the cursor marks where typing will begin, so the hint starts one
        // pixel to the right of the cursor's left edge and does not need to know the field's inner
        // margins.
        const QRect area = contentsRect().adjusted(cursorRect().left() + 1, 0, 0, 0);
        p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(hintFont()).elidedText(m_hint, Qt::ElideRight, area.width()));
    }

private:
    QString m_hint;
};

// A multi-line field that draws its hint in the hint font.
class HintPlainTextEdit : public QPlainTextEdit {
public:
    HintPlainTextEdit(const QString &hint, QWidget *parent) : QPlainTextEdit(parent), m_hint(hint)
    {
        setFrameShape(QFrame::NoFrame);
        setBackgroundVisible(false);
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
        styleEditor(this);
        // The text area paints through its viewport, a separate widget, so it needs the
        // transparent palette as well.
        styleEditor(viewport());
        // Tab moves on to the next control of the dialog instead of inserting a tab character.
        setTabChangesFocus(true);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPlainTextEdit::paintEvent(event);
        if (!document()->isEmpty() || m_hint.isEmpty())
            return;
        // The painter has to open on the viewport: in a scroll area this event belongs to the
        // viewport, not to the outer widget.
        QPainter p(viewport());
        p.setFont(hintFont());
        p.setPen(colors::accent);
        // The document keeps this margin round its text, so the hint lines up with what is typed.
        const qreal margin = document()->documentMargin();
        p.drawText(QRectF(viewport()->rect()).adjusted(margin, margin, -margin, -margin),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_hint);
    }

private:
    QString m_hint;
};

} // namespace

QString PopUpTextField::requiredMessage()
{
    return QStringLiteral("This field is required");
}

// A maxLines of zero or less is raised to 1 and gives the one-line editor.
PopUpTextField::PopUpTextField(const QString &hint, qreal height, int maxLines, QWidget *parent)
    : DecoratedBox(lightThemeBoxDecoration, parent), m_hint(hint), m_maxLines(qMax(1, maxLines))
{
    setFollowsTheme(true);
    // The height is fixed, so a visible error message takes its room from the editor instead of
    // making the box taller.
    setFixedSize(sizes::popUpTextFieldWidth, qRound(height));
    auto *inside = new QVBoxLayout(this);
    const bool oneLine = m_maxLines == 1;
    inside->setContentsMargins(16, oneLine ? 0 : 10, 16, oneLine ? 2 : 6);
    inside->setSpacing(0);
    if (oneLine) {
        m_line = new HintLineEdit(hint, this);
        m_line->setAccessibleName(hint);
        inside->addWidget(m_line, 1);
        connect(m_line, &QLineEdit::textChanged, this, &PopUpTextField::textChanged);
        connect(m_line, &QLineEdit::returnPressed, this, &PopUpTextField::submitted);
    } else {
        m_plain = new HintPlainTextEdit(hint, this);
        m_plain->setAccessibleName(hint);
        // At most maxLines lines are visible at once; more scroll.
        const int lineHeight = QFontMetrics(fieldFont()).lineSpacing();
        // With 3 lines of 20 pixels and a document margin of 4 the limit is 60 + 8 + 2 = 70.
        m_plain->setMaximumHeight(m_maxLines * lineHeight + 2 * int(m_plain->document()->documentMargin()) + 2);
        inside->addWidget(m_plain, 1);
        // The signal of QPlainTextEdit carries no text, so it is read here to give both kinds of
        // field the same textChanged(text).
        connect(m_plain, &QPlainTextEdit::textChanged, this,
                [this] { Q_EMIT textChanged(m_plain->toPlainText()); });
    }

    m_error = new QLabel(requiredMessage(), this);
    m_error->setFont(montserrat(sizes::fieldErrorFontSize, 500));
    QPalette palette = m_error->palette();
    palette.setColor(QPalette::WindowText, colors::error);
    m_error->setPalette(palette);
    m_error->setContentsMargins(2, 0, 0, 0);
    // A hidden label takes no space in the layout until validate() shows it.
    m_error->hide();
    inside->addWidget(m_error);

    // Needs the editor to exist already. Giving focus to the box then puts the cursor in the
    // editor.
    setFocusProxy(editor());
}

QString PopUpTextField::text() const
{
    // Exactly one of m_line and m_plain is set by the constructor; the pointer test here and in
    // setText() and editor() relies on that.
    return m_line ? m_line->text() : m_plain->toPlainText();
}

void PopUpTextField::setText(const QString &text)
{
    if (m_line)
        m_line->setText(text);
    else
        m_plain->setPlainText(text);
}

QWidget *PopUpTextField::editor() const
{
    return m_line ? static_cast<QWidget *>(m_line) : static_cast<QWidget *>(m_plain);
}

bool PopUpTextField::validate()
{
    const bool ok = !text().isEmpty();
    // An error remains visible after the user types or setText() is called, until validate() runs
    // again.
    m_error->setVisible(!ok);
    // Assistive tools get the same message, and it is cleared once the field passes.
    editor()->setAccessibleDescription(ok ? QString() : requiredMessage());
    return ok;
}

bool PopUpTextField::hasError() const
{
    // isHidden() reports the label's own flag. isVisible() would also be false whenever the dialog
    // itself is not on screen, and the error would seem to be gone.
    return !m_error->isHidden();
}

QString PopUpTextField::errorText() const
{
    return hasError() ? m_error->text() : QString();
}

PopUpTextField *popUpTextField(const QString &hint, qreal height, int maxLines, QWidget *parent)
{
    return new PopUpTextField(hint, height, maxLines, parent);
}

} // namespace velmo

/*
 * Places a frameless line edit, and an optional control after it, inside a decorated box of fixed
 * size. The line edit holds the text and the echo mode, and the class's accessors read and write
 * them there. Each text change goes through updateHintSpacing(), which switches the font between
 * the spaced hint and plain text.
 */
#include "auth/auth_pop_up_text_field.h"

#include "constants/auth_sizes.h"
#include "constants/colors.h"
#include "kit/fonts.h"

#include <QHBoxLayout>
#include <QLineEdit>

namespace velmo {

namespace ui = sizes::auth;

AuthPopUpTextField::AuthPopUpTextField(const QString &hint, int isObscure, QWidget *trailing, QWidget *parent)
    : DecoratedBox(lightThemeBoxDecoration, parent), m_hint(hint), m_trailing(trailing)
{
    setFollowsTheme(true);
    setFixedSize(ui::fieldWidth, ui::fieldHeight);

    m_edit = new QLineEdit(this);
    m_edit->setFrame(false);
    m_edit->setPlaceholderText(hint);
    m_edit->setAccessibleName(hint);
    QPalette palette = m_edit->palette();
    // A transparent base lets the box's decoration show through the line edit.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Window, Qt::transparent);
    palette.setColor(QPalette::Text, colors::accent);
    palette.setColor(QPalette::PlaceholderText, colors::accent);
    QColor selection = colors::accent;
    // An alpha of 90 out of 255 makes the selection about 35 % opaque, so the box still shows
    // behind selected text.
    selection.setAlpha(90);
    palette.setColor(QPalette::Highlight, selection);
    palette.setColor(QPalette::HighlightedText, colors::darkAccent);
    m_edit->setPalette(palette);
    setObscure(isObscure);
    // The hint is drawn in the field's font: spaced while it shows, plain once typed over.
    connect(m_edit, &QLineEdit::textChanged, this, &AuthPopUpTextField::updateHintSpacing);
    // No text change has happened yet, so the first font has to be set by hand.
    updateHintSpacing();

    auto *row = new QHBoxLayout(this);
    // A trailing control halves the right padding: 20 on the left leaves 10 on the right.
    row->setContentsMargins(ui::fieldPaddingH, 0, trailing ? ui::fieldPaddingH / 2 : ui::fieldPaddingH, 0);
    row->setSpacing(0);
    row->addWidget(m_edit, 1);
    if (trailing) {
        // The field becomes the control's parent and so deletes it along with itself.
        trailing->setParent(this);
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    }
}

QString AuthPopUpTextField::text() const
{
    return m_edit->text();
}

void AuthPopUpTextField::setText(const QString &text)
{
    m_edit->setText(text);
}

void AuthPopUpTextField::setObscure(int isObscure)
{
    // Only 1 hides the text; 0, 2 or -1 show it.
    m_edit->setEchoMode(isObscure == 1 ? QLineEdit::Password : QLineEdit::Normal);
}

bool AuthPopUpTextField::isObscured() const
{
    return m_edit->echoMode() == QLineEdit::Password;
}

void AuthPopUpTextField::updateHintSpacing()
{
    const qreal spacing = m_edit->text().isEmpty() ? ui::hintLetterSpacing : 0;
    // The font is compared first, so a keystroke that leaves spacing and size as wanted, such as
    // "a" to "ab", sets no new one.
    if (m_edit->font().letterSpacing() != spacing || m_edit->font().pixelSize() != ui::fieldFontSize)
        m_edit->setFont(montserrat(ui::fieldFontSize, 600, spacing));
}

AuthPopUpTextField *authPopUpTextField(const QString &hint, int isObscure, QWidget *trailing, QWidget *parent)
{
    return new AuthPopUpTextField(hint, isObscure, trailing, parent);
}

} // namespace velmo

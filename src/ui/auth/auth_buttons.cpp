/*
 * Makes three kinds of push button from one helper that sets the cursor, style sheet and click
 * action. The public functions differ in the style they fill in, the font size and whether the
 * size is fixed; each marks keyboard focus in its own way.
 */
#include "auth/auth_buttons.h"

#include "constants/auth_sizes.h"
#include "constants/colors.h"
#include "kit/fonts.h"

#include <QPushButton>

namespace velmo {

namespace ui = sizes::auth;

namespace {

QPushButton *button(const QString &label, std::function<void()> action, const QString &style, QWidget *parent)
{
    auto *b = new QPushButton(label, parent);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(style);
    // Calling an empty std::function throws, so a button without an action is left unconnected.
    // The button is also the connection's context, so the connection ends with it.
    if (action)
        QObject::connect(b, &QPushButton::clicked, b, [action = std::move(action)] { action(); });
    return b;
}

} // namespace

QPushButton *authFilledButton(const QString &label, std::function<void()> action, QWidget *parent)
{
    // The places are filled in order: %1 accent, %2 white, %3 dark accent for the focus border.
    const QString style = QStringLiteral("QPushButton { background: %1; color: %2; border: none; }"
                                         "QPushButton:focus { border: 2px solid %3; }")
                              .arg(colors::accent.name(), colors::white.name(), colors::darkAccent.name());
    QPushButton *b = button(label, std::move(action), style, parent);
    b->setFont(montserrat(ui::buttonTextSize, 600));
    b->setFixedSize(ui::buttonWidth, ui::buttonHeight);
    return b;
}

QPushButton *authOutlinedButton(const QString &label, std::function<void()> action, QWidget *parent)
{
    // One arg() call replaces each %1, so text and both borders share the accent colour. Focus
    // widens the border from 1 to 2 pixels, and the fixed size below keeps the button's outer size
    // unchanged.
    const QString style = QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %1; }"
                                         "QPushButton:focus { border: 2px solid %1; }")
                              .arg(colors::accent.name());
    QPushButton *b = button(label, std::move(action), style, parent);
    b->setFont(montserrat(ui::buttonTextSize, 600));
    b->setFixedSize(ui::buttonWidth, ui::buttonHeight);
    return b;
}

QPushButton *authTextButton(const QString &label, std::function<void()> action, QWidget *parent)
{
    // With no border to widen, focus underlines the label. No fixed size is set, so the button
    // follows the length of its text.
    const QString style = QStringLiteral("QPushButton { background: transparent; color: %1; border: none; padding: 0; }"
                                         "QPushButton:focus { text-decoration: underline; }")
                              .arg(colors::accent.name());
    QPushButton *b = button(label, std::move(action), style, parent);
    b->setFont(montserrat(ui::linkSize, 600));
    return b;
}

} // namespace velmo

/*
 * Lays out the reset form with the same column, field and button helpers as the other sign-in
 * boxes, but holds no controller. Its one way out is the callback given to the constructor, which
 * "Back" runs. The owner passes the window height to size the box.
 */
#include "auth/reset_box.h"

#include "auth/auth_box_column.h"
#include "auth/auth_buttons.h"
#include "auth/auth_pop_up_text_field.h"
#include "constants/auth_sizes.h"
#include "constants/colors.h"
#include "kit/txt.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace velmo {

namespace ui = sizes::auth;

ResetBox::ResetBox(std::function<void()> showLogin, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("resetBox"));
    m_column = new AuthBoxColumn(this);
    TxtOptions accent;
    accent.fontColor = colors::accent;
    m_column->addItem(txt(ui::headingSize, QStringLiteral("Reset your password"), accent));
    m_column->addGap(ui::gapAfterHeading);
    m_column->addItem(txt(ui::subtitleSize, QStringLiteral("Enter your email"), accent));
    m_column->addGap(ui::gapAfterSubtitle);
    m_email = authPopUpTextField(QStringLiteral("Email"));
    m_column->addItem(m_email);
    m_column->addGap(ui::gapBeforeButtons);

    // Sending a reset request is not offered yet: "Proceed" does nothing.
    m_proceed = authFilledButton(QStringLiteral("Proceed"), {});
    // The callback is moved into the button, so showLogin must not be used after this line.
    m_back = authOutlinedButton(QStringLiteral("Back"), std::move(showLogin));
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    buttons->addWidget(m_proceed);
    // One third of the spare width goes between the buttons and two thirds after "Back".
    buttons->addStretch(1);
    buttons->addWidget(m_back);
    buttons->addStretch(2);
    m_column->addRow(buttons);
}

void ResetBox::setWindowHeight(qreal height)
{
    // This comes first because the next line copies the column's resulting size.
    m_column->setWindowHeight(height);
    setFixedSize(m_column->size());
}

} // namespace velmo

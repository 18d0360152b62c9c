/*
 * Collects the details of a new account and hands them to the AuthController once the checks in
 * submit() have passed. The form holds no state beyond its fields, and both password fields are
 * created obscured, with no eye to reveal them. The owner gives the window height to size the box.
 */
#include "auth/signup_box.h"

#include "auth/auth_box_column.h"
#include "auth/auth_buttons.h"
#include "auth/auth_pop_up_text_field.h"
#include "constants/auth_sizes.h"
#include "constants/colors.h"
#include "controllers/auth_controller.h"
#include "controllers/input_validators.h"
#include "kit/txt.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmo {

namespace ui = sizes::auth;

SignupBox::SignupBox(std::shared_ptr<AuthController> auth, std::function<void()> showLogin, QWidget *parent)
    : QWidget(parent), m_auth(std::move(auth))
{
    setObjectName(QStringLiteral("signupBox"));
    m_column = new AuthBoxColumn(this);

    TxtOptions heading;
    heading.fontColor = colors::accent;
    heading.comfortaa = true;
    m_column->addItem(txt(ui::headingSize, QStringLiteral("Welcome to Velmo"), heading));
    m_column->addGap(ui::gapAfterHeading);
    TxtOptions subtitle;
    subtitle.fontColor = colors::accent;
    m_column->addItem(txt(ui::subtitleSize, QStringLiteral("Sign up to continue"), subtitle));
    m_column->addGap(ui::gapAfterSubtitle);

    m_name = authPopUpTextField(QStringLiteral("Name"));
    m_email = authPopUpTextField(QStringLiteral("Email"));
    m_password = authPopUpTextField(QStringLiteral("Password"), 1);
    m_confirmation = authPopUpTextField(QStringLiteral("Confirm password"), 1);
    // The confirmation is added after the loop because the button gap follows it instead of the
    // gap between fields.
    for (AuthPopUpTextField *field : {m_name, m_email, m_password}) {
        m_column->addItem(field);
        m_column->addGap(ui::gapAfterField);
    }
    m_column->addItem(m_confirmation);
    m_column->addGap(ui::gapBeforeButtons);

    m_signup = authFilledButton(QStringLiteral("Signup"), [this] { submit(); });
    m_login = authOutlinedButton(QStringLiteral("Login"), std::move(showLogin));
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    buttons->addWidget(m_signup);
    // One third of the spare width goes between the buttons and two thirds after "Login".
    buttons->addStretch(1);
    buttons->addWidget(m_login);
    buttons->addStretch(2);
    m_column->addRow(buttons);
    m_column->addGap(ui::gapAroundOr);
}

void SignupBox::setWindowHeight(qreal height)
{
    // The column is sized first, since the box takes over its size.
    m_column->setWindowHeight(height);
    setFixedSize(m_column->size());
}

// The first check that fails ends the call, so a later field is not checked until the earlier ones
// pass, and nothing reaches the controller before all have passed.
void SignupBox::submit()
{
    const QString name = m_name->text();
    const QString email = m_email->text();
    if (!InputValidator::validateField(QStringLiteral("Name"), name.trimmed()))
        return;
    if (!InputValidator::validateField(QStringLiteral("Email"), email.trimmed()))
        return;
    if (!InputValidator::validatePassword(m_password->text(), m_confirmation->text()))
        return;
    // The e-mail and password are trimmed just as LoginBox trims them, so the same typing gives
    // the same values on both forms.
    m_auth->registerUser(email.trimmed(), name, m_password->text().trimmed());
}

} // namespace velmo

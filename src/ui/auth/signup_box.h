#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class QPushButton;

namespace velmo {

class AuthBoxColumn;
class AuthController;
class AuthPopUpTextField;

// The sign-up box: name, e-mail, password and confirmation, checked by
// InputValidator before the account is created.
class SignupBox : public QWidget {
    Q_OBJECT
public:
    SignupBox(std::shared_ptr<AuthController> auth, std::function<void()> showLogin, QWidget *parent = nullptr);

    void setWindowHeight(qreal height);
    // The checks in order, then the account creation (what "Signup" does).
    void submit();

    AuthPopUpTextField *nameField() const { return m_name; }
    AuthPopUpTextField *emailField() const { return m_email; }
    AuthPopUpTextField *passwordField() const { return m_password; }
    AuthPopUpTextField *confirmationField() const { return m_confirmation; }
    QPushButton *signupButton() const { return m_signup; }
    QPushButton *loginButton() const { return m_login; }

private:
    std::shared_ptr<AuthController> m_auth;
    AuthBoxColumn *m_column = nullptr;
    AuthPopUpTextField *m_name = nullptr;
    AuthPopUpTextField *m_email = nullptr;
    AuthPopUpTextField *m_password = nullptr;
    AuthPopUpTextField *m_confirmation = nullptr;
    QPushButton *m_signup = nullptr;
    QPushButton *m_login = nullptr;
};

} // namespace velmo

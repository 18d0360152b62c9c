#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class QPushButton;

namespace velmo {

class AuthBoxColumn;
class AuthController;
class AuthPopUpTextField;
class IconButton;
class SvgIcon;

// The login box: e-mail and password (with the eye that shows and hides it),
// "Forgot password?", "Login Now", "Signup" and the Google button, over the
// faint "A" watermark. Follows passwordVisibility and isDarkMode.
class LoginBox : public QWidget {
    Q_OBJECT
public:
    LoginBox(std::shared_ptr<AuthController> auth, std::function<void()> showSignup,
             std::function<void()> showReset, QWidget *parent = nullptr);

    void setWindowHeight(qreal height);

    AuthPopUpTextField *emailField() const { return m_email; }
    AuthPopUpTextField *passwordField() const { return m_password; }
    IconButton *eyeButton() const { return m_eye; }
    QPushButton *loginButton() const { return m_login; }
    QPushButton *signupButton() const { return m_signup; }
    QPushButton *forgotButton() const { return m_forgot; }
    QWidget *googleButton() const { return m_google; }
    SvgIcon *watermark() const { return m_watermark; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void placeWatermark();

    std::shared_ptr<AuthController> m_auth;
    SvgIcon *m_watermark = nullptr;
    AuthBoxColumn *m_column = nullptr;
    AuthPopUpTextField *m_email = nullptr;
    AuthPopUpTextField *m_password = nullptr;
    IconButton *m_eye = nullptr;
    QPushButton *m_forgot = nullptr;
    QPushButton *m_login = nullptr;
    QPushButton *m_signup = nullptr;
    QWidget *m_google = nullptr;
};

} // namespace velmo

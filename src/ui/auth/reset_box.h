#pragma once

#include <QWidget>

#include <functional>

class QPushButton;

namespace velmo {

class AuthBoxColumn;
class AuthPopUpTextField;

// The password reset box: an e-mail field, "Proceed" (no action yet) and "Back".
class ResetBox : public QWidget {
    Q_OBJECT
public:
    explicit ResetBox(std::function<void()> showLogin, QWidget *parent = nullptr);

    void setWindowHeight(qreal height);

    AuthPopUpTextField *emailField() const { return m_email; }
    QPushButton *proceedButton() const { return m_proceed; }
    QPushButton *backButton() const { return m_back; }

private:
    AuthBoxColumn *m_column = nullptr;
    AuthPopUpTextField *m_email = nullptr;
    QPushButton *m_proceed = nullptr;
    QPushButton *m_back = nullptr;
};

} // namespace velmo

#pragma once

#include <QWidget>

#include <memory>

namespace velmo {

class AuthController;
class AuthSidePanel;
class Navigator;
class TitleBar;

// The screen shown while nobody is signed in: one of the login, sign-up and
// reset boxes, and on windows at least 1500 wide a decorative side panel.
class AuthScreen : public QWidget {
    Q_OBJECT
public:
    explicit AuthScreen(QWidget *parent = nullptr);

    static void registerRoute(Navigator &navigator);

    bool showLogin() const { return m_showLogin; }
    bool showSignup() const { return m_showSignup; }
    // Switches the box; a box shown anew starts with empty fields.
    void setBox(bool showLogin, bool showSignup);
    // The box shown now (a LoginBox, SignupBox or ResetBox).
    QWidget *currentBox() const { return m_box; }
    bool isSidePanelShown() const;

private:
    void buildBox();
    void relayout();
    void applyTheme();

    std::shared_ptr<AuthController> m_auth;
    bool m_showLogin = true;
    bool m_showSignup = false;
    TitleBar *m_titleBar = nullptr;
    QWidget *m_boxArea = nullptr;
    QWidget *m_box = nullptr;
    AuthSidePanel *m_sidePanel = nullptr;
};

} // namespace velmo

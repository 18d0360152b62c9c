/*
 * Shows a title bar above a box area and a side panel, and swaps the login, sign-up and reset
 * boxes in that area. The boxes ask for a switch through callbacks into setBox(), which stores two
 * flags, rebuilds the box and lays the screen out again. The window's height is passed down from
 * relayout() to the side panel and the current box.
 */
#include "auth/auth_screen.h"

#include "auth/auth_side_panel.h"
#include "auth/login_box.h"
#include "auth/reset_box.h"
#include "auth/signup_box.h"
#include "constants/auth_sizes.h"
#include "controllers/auth_controller.h"
#include "dashboard/custom_appbar.h"
#include "kit/current_theme.h"
#include "kit/screen_size.h"
#include "shell/navigator.h"
#include "state/service_locator.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace velmo {

namespace ui = sizes::auth;

namespace {

// Reuses the existing controller if there is one; otherwise a new one is made and put into the
// service locator.
std::shared_ptr<AuthController> authController()
{
    if (auto auth = AuthController::instance())
        return auth;
    return ServiceLocator::instance().put(std::make_shared<AuthController>(), true);
}

} // namespace

AuthScreen::AuthScreen(QWidget *parent) : QWidget(parent), m_auth(authController())
{
    setObjectName(QStringLiteral("authScreen"));
    setAccessibleName(QStringLiteral("Sign in"));
    setAutoFillBackground(true);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_titleBar = authscreenCustomAppBar(this);
    column->addWidget(m_titleBar);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    column->addLayout(body, 1);

    m_boxArea = new QWidget(this);
    auto *area = new QVBoxLayout(m_boxArea);
    area->setContentsMargins(0, 0, 0, 0);
    body->addWidget(m_boxArea, 1);
    m_sidePanel = new AuthSidePanel(this);
    body->addWidget(m_sidePanel, 1);

    // The box area and side panel must exist by now: buildBox() fills the first, and relayout()
    // sizes the panel and the box.
    buildBox();
    applyTheme();
    observeTheme(this, [this] { applyTheme(); });
    onScreenResize(this, [this] { relayout(); });
    relayout();
}

void AuthScreen::registerRoute(Navigator &navigator)
{
    navigator.registerRoute(routes::auth, [](const QVariantMap &) -> QWidget * { return new AuthScreen; });
}

// True/false means login, false/true sign-up and false/false reset; login wins if both are true.
// The relayout is needed because a new box has not been told the window's height.
void AuthScreen::setBox(bool showLogin, bool showSignup)
{
    m_showLogin = showLogin;
    m_showSignup = showSignup;
    buildBox();
    relayout();
}

bool AuthScreen::isSidePanelShown() const
{
    // isHidden() reports the panel's own flag, so the answer also holds while the screen itself is
    // not yet on display.
    return !m_sidePanel->isHidden();
}

void AuthScreen::buildBox()
{
    if (m_box) {
        // The old box may be the sender of the tap that switched: delete it later.
        m_box->hide();
        // Leaving the layout at once keeps the old box from taking space beside the new one until
        // it is deleted.
        m_boxArea->layout()->removeWidget(m_box);
        m_box->deleteLater();
    }
    const auto showLoginBox = [this] { setBox(true, false); };
    if (m_showLogin)
        m_box = new LoginBox(
            m_auth, [this] { setBox(false, true); }, [this] { setBox(false, false); }, m_boxArea);
    else if (m_showSignup)
        m_box = new SignupBox(m_auth, showLoginBox, m_boxArea);
    else
        m_box = new ResetBox(showLoginBox, m_boxArea);
    static_cast<QVBoxLayout *>(m_boxArea->layout())->addWidget(m_box, 0, Qt::AlignCenter);
    // A child created after its parent is on display starts hidden, so the new box is shown
    // explicitly.
    m_box->show();
}

void AuthScreen::relayout()
{
    const qreal height = screenHeight(this);
    // The limit itself counts as wide enough; one pixel less hides the panel, and the box area
    // then gets the full width.
    m_sidePanel->setVisible(screenWidth(this) >= ui::sidePanelFromWidth);
    m_sidePanel->setWindowHeight(height);
    // The boxes are reached through a common pointer, so a cast finds the actual class before its
    // setWindowHeight() is called.
    if (auto *login = qobject_cast<LoginBox *>(m_box))
        login->setWindowHeight(height);
    else if (auto *signup = qobject_cast<SignupBox *>(m_box))
        signup->setWindowHeight(height);
    else if (auto *reset = qobject_cast<ResetBox *>(m_box))
        reset->setWindowHeight(height);
}

void AuthScreen::applyTheme()
{
    QPalette palette = this->palette();
    // The Window colour gets painted because the constructor turned on autoFillBackground.
    palette.setColor(QPalette::Window, scaffoldColor(isDarkTheme()));
    setPalette(palette);
}

} // namespace velmo

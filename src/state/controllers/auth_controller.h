#pragma once

#include "auth/auth_client.h"
#include "state/controller.h"
#include "state/rx.h"

#include <QCoroTask>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

namespace velmo {

class AuthController : public Controller, public std::enable_shared_from_this<AuthController> {
    Q_OBJECT
public:
    AuthController();

    // The registered instance, looked up once and kept.
    static std::shared_ptr<AuthController> instance();

    // Follows the authentication client's sign-in state; every change runs the redirect.
    const Rx<AuthState> &user() const { return m_user; }
    // true: the next redirect happens at once; false: it waits 2 seconds.
    bool signedIn() const { return m_signedIn; }
    // 1 = the login box's password is hidden, 2 = shown.
    const Rx<int> &passwordVisibility() const { return m_passwordVisibility; }

    // The login box's eye: shows a hidden password, hides a shown one.
    void togglePasswordVisibility();
    // Holds this sign-in state without redirecting, as onReady holds the client's
    // present state before its stream speaks.
    void holdUser(AuthState user);

    // ----- sign-in operations -----

    // The delay of a redirect while signedIn is false (the splash at start-up).
    static constexpr std::chrono::milliseconds kStartRedirectDelay{2000};

    // Binds _user to the authentication client's sign-in state; every change of
    // _user (the first value included) runs loginRedirect.
    void onReady();
    // After 0 (signedIn) or 2 s: the sign-in screen when user is empty, else the
    // departments screen on top of the current one.
    void loginRedirect(AuthState user);
    QCoro::Task<> login(QString email, QString password);
    QCoro::Task<> registerUser(QString email, QString name, QString password);
    // Consent in the system browser, then the Google credential; writes users/{uid}.
    QCoro::Task<> googleLogin();
    // Opens the address with browserLauncher; false when it could not be opened.
    bool launchAuthInBrowser(const QUrl &address);
    // Signs out and removes the per-user controllers; the redirect follows at once.
    QCoro::Task<> signOut();

    // How addresses reach the system browser (QDesktopServices by default).
    std::function<bool(const QUrl &)> browserLauncher;
    // The delay of a redirect while signedIn is false (kStartRedirectDelay unless changed).
    std::chrono::milliseconds startRedirectDelay{kStartRedirectDelay};
    // How long the browser step of a Google sign-in may take; then it ends with "Login Failed".
    std::chrono::milliseconds googleConsentTimeout{std::chrono::minutes(10)};

private:
    // A sign-in operation starts: the redirect that follows it happens at once.
    void startSignIn();

    Rx<AuthState> m_user;
    bool m_signedIn = false;
    Rx<int> m_passwordVisibility{1};
};

} // namespace velmo

/*
 * Runs sign-in, sign-up and sign-out, and turns changes of the authentication state into changes
 * of screen. The operations do not navigate themselves: they call the client, whose state stream
 * sets m_user, whose observer runs loginRedirect. Both halves share m_signedIn, which startSignIn
 * raises before the client is asked and loginRedirect reads to choose its delay. onReady must have
 * run first, since it ties the stream to the redirect. Sign-up and Google sign-in also write the
 * user's document.
 */
#include "controllers/auth_controller.h"

#include "auth/google_oauth_flow.h"
#include "controllers/profile_controller.h"
#include "models/user.h"
#include "services/navigation.h"
#include "services/snack_bars.h"
#include "state/platform.h"
#include "state/service_locator.h"
#include "values/paths.h"
#include "values/platform_error.h"

#include <QDesktopServices>
#include <QTimer>

#include <optional>

namespace velmo {

namespace {

// A null text becomes an unset optional, while an empty but non-null one stays a set value, so the
// two remain distinct in the user record.
std::optional<QString> textOrNull(const QString &text)
{
    return text.isNull() ? std::nullopt : std::optional<QString>(text);
}

// A failed sign-in or sign-up: the usual message for refused credentials, the
// reason itself when the server cannot be reached or refuses for a while.
void showSignInFailure(const PlatformError &error, const QString &usual)
{
    if (error.kind() == PlatformError::Kind::Network || error.code() == PlatformError::TooManyAttempts)
        showErrorSnackBar(error.message());
    else if (error.isAuthentication())
        showErrorSnackBar(usual);
}

} // namespace

AuthController::AuthController()
    : browserLauncher([](const QUrl &address) { return QDesktopServices::openUrl(address); })
{
}

std::shared_ptr<AuthController> AuthController::instance()
{
    // Held weakly, so this cache does not keep alive a controller that the locator has let go.
    // Once the pointer has expired, the next call looks the controller up again.
    static std::weak_ptr<AuthController> cached;
    auto strong = cached.lock();
    if (!strong) {
        strong = ServiceLocator::instance().find<AuthController>();
        cached = strong;
    }
    return strong;
}

void AuthController::togglePasswordVisibility()
{
    m_passwordVisibility = m_passwordVisibility() == 1 ? 2 : 1;
    notifyObservers();
}

void AuthController::holdUser(AuthState user)
{
    m_user.raw() = std::move(user);
}

void AuthController::startSignIn()
{
    // Raised before the client is asked, because the state change can arrive while the operation
    // is still awaiting, and loginRedirect takes its delay from this flag at that moment.
    m_signedIn = true;
    notifyObservers();
}

// ----- sign-in operations -----

void AuthController::onReady()
{
    const std::shared_ptr<AuthClient> client = platform().auth;
    // Holds the present state without notifying: the stream's first value is the
    // first assignment, which always notifies and so always redirects.
    m_user.raw() = client->currentUser();
    // Observed before the stream is watched, so that a value delivered straight away already finds
    // the redirect in place.
    m_user.observe(this, [this] { loginRedirect(m_user()); });
    client->watchAuthState(this, [this](const AuthState &state) { m_user = state; });
}

void AuthController::loginRedirect(AuthState user)
{
    // The delay is fixed when the state changes, not when the timer fires: 2000 ms at start-up by
    // default, 0 once startSignIn or an earlier signed-in redirect has raised the flag.
    const auto delay = m_signedIn ? std::chrono::milliseconds(0) : startRedirectDelay;
    // Even a delay of 0 goes through the event loop, so the screens change after the present
    // notification has returned. The lambda holds its own copy of the state, and with this as
    // context the timer is dropped if the controller is destroyed first.
    QTimer::singleShot(delay, Qt::PreciseTimer, this, [this, user] {
        if (!user) {
            m_signedIn = false;
            notifyObservers();
            if (Navigation *screens = navigation())
                screens->replaceAll(routes::auth);
        } else {
            m_signedIn = true;
            notifyObservers();
            if (Navigation *screens = navigation())
                screens->push(routes::departments);
        }
    });
}

QCoro::Task<> AuthController::login(QString email, QString password)
{
    // Keeps the controller alive across the co_await even if its other owners let go. It needs an
    // instance that a shared_ptr owns.
    auto self = shared_from_this();
    startSignIn();
    try {
        const std::shared_ptr<AuthClient> client = platform().auth;
        co_await client->signInWithEmail(email, password);
        showSuccessSnackBar(QStringLiteral("Successfully logged In"));
    } catch (const PlatformError &e) {
        showSignInFailure(e, QStringLiteral("Login Failed"));
    }
}

QCoro::Task<> AuthController::registerUser(QString email, QString name, QString password)
{
    auto self = shared_from_this();
    startSignIn();
    try {
        const Platform &services = platform();
        // Client and store are copied out before the first co_await, so both calls below work on
        // the pair that was current at the start.
        const std::shared_ptr<AuthClient> client = services.auth;
        const std::shared_ptr<DocumentStore> store = services.store;
        const AuthUser account = co_await client->createAccount(email, password);
        User user;
        user.name = name;
        user.email = email;
        user.uid = account.uid;
        user.profilePhoto = QStringLiteral("");
        user.lastOpenedProjectId = QStringLiteral("");
        user.lastOpenedDocumentId = QStringLiteral("");
        const DocumentPath path = paths::user(account.uid);
        const QVariantMap data = user.toJson();
        co_await store->replace(path, data);
        showSuccessSnackBar(QStringLiteral("Successfully logged in"));
    } catch (const PlatformError &e) {
        showSignInFailure(e, QStringLiteral("Account Creation Failed"));
    }
}

bool AuthController::launchAuthInBrowser(const QUrl &address)
{
    // Calling an empty std::function would throw, so a missing launcher counts as a browser that
    // did not open.
    if (!address.isValid() || !browserLauncher)
        return false;
    return browserLauncher(address);
}

QCoro::Task<> AuthController::googleLogin()
{
    auto self = shared_from_this();
    startSignIn();
    // An abandoned consent, a browser that cannot be opened or a refused sign-in
    // leave the sign-in screen as it is; a consent never finished ends with
    // "Login Failed" once its time is up (the listener is closed by then).
    try {
        const Platform &services = platform();
        const std::shared_ptr<AuthClient> client = services.auth;
        const std::shared_ptr<DocumentStore> store = services.store;

        auto flow = std::make_unique<GoogleOAuthFlow>(services.settings);
        flow->setLauncher([this](const QUrl &address) { return launchAuthInBrowser(address); });
        const QString accessToken = co_await flow->accessToken(googleConsentTimeout);
        // Ends the consent step here instead of holding the flow until the coroutine finishes.
        flow.reset();

        const AuthUser account = co_await client->signInWithGoogleAccessToken(accessToken);
        const DocumentPath path = paths::user(account.uid);
        // Read before the write below, because the record handed to replace is built afresh:
        // whatever a returning user keeps has to be copied over from the stored one.
        const Document stored = co_await store->read(path);

        User user;
        user.email = textOrNull(account.email);
        user.uid = account.uid;
        if (stored.exists) {
            // A returning user keeps their own name, photo and last project.
            const User previous = User::fromDoc(stored);
            user.name = previous.name;
            user.profilePhoto = previous.profilePhoto;
            user.lastOpenedProjectId = previous.lastOpenedProjectId;
            user.lastOpenedDocumentId = previous.lastOpenedDocumentId;
        } else {
            user.name = textOrNull(account.displayName);
            user.profilePhoto = textOrNull(account.photoUrl);
            user.lastOpenedProjectId = QStringLiteral("");
            user.lastOpenedDocumentId = QStringLiteral("");
        }
        const QVariantMap data = user.toJson();
        co_await store->replace(path, data);
        showSuccessSnackBar(QStringLiteral("Successfully logged in"));
    } catch (const PlatformError &e) {
        if (e.code() == PlatformError::ConsentTimedOut)
            showErrorSnackBar(QStringLiteral("Login Failed"));
    }
}

QCoro::Task<> AuthController::signOut()
{
    auto self = shared_from_this();
    try {
        const std::shared_ptr<AuthClient> client = platform().auth;
        co_await client->signOut();
    } catch (const PlatformError &) {
        // If the client cannot sign out, the controllers stay registered and no message is shown.
        co_return;
    }
    ServiceLocator::instance().removeAll();
    ServiceLocator::instance().remove<ProfileController>();
}

} // namespace velmo

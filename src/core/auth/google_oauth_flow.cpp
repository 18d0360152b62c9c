/*
 * Runs one browser sign-in: accessToken opens the loopback listener, starts the flow with grant()
 * and waits for completed. The browser's answer reaches onCallback, and the token exchange reports
 * through onGranted, onTokenRequestFailed or the flow's error signal. These paths end in succeed
 * or fail, where m_done lets the first outcome alone be recorded. That outcome closes the listener
 * and wakes the waiting coroutine, which returns the token or throws the failure.
 */
#include "auth/google_oauth_flow.h"

#include "auth/loopback_reply_handler.h"
#include "values/ids.h"

#include <QCoroSignal>
#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QOAuth2AuthorizationCodeFlow>

namespace velmo {

namespace {

const QString kCodeKey = QStringLiteral("code");
const QString kStateKey = QStringLiteral("state");
const QString kErrorKey = QStringLiteral("error");

const QString kObtainedPage = QStringLiteral(
    "Velmo obtained the sign-in credentials. You can close this window and return to Velmo.");
const QString kRefusedPage = QStringLiteral(
    "Velmo could not complete the sign-in. You can close this window and try again from Velmo.");

// RFC 7636: BASE64URL(SHA256(ASCII(code_verifier))), without padding.
QString s256Challenge(const QString &verifier)
{
    const QByteArray digest = QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256);
    // The 32-byte digest gives 43 characters once its single padding sign is dropped.
    return QString::fromLatin1(digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

PlatformError refused(const QString &why)
{
    return PlatformError(PlatformError::Kind::Authentication, why, PlatformError::ProviderRejected);
}

} // namespace

// State and verifier are drawn once here and belong to a single run, which m_started enforces.
GoogleOAuthFlow::GoogleOAuthFlow(const DeploymentSettings &settings, QObject *parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
    , m_flow(new QOAuth2AuthorizationCodeFlow(m_network, this))
    , m_state(randomHex(24))
    , m_verifier(randomHex(32))
{
    m_flow->setClientIdentifier(settings.googleClientId);
    m_flow->setClientIdentifierSharedKey(settings.googleClientSecret);
    m_flow->setAuthorizationUrl(settings.googleAuthorizationUrl);
    m_flow->setAccessTokenUrl(settings.googleTokenUrl);
    m_flow->setScope(QStringLiteral("email profile"));
    m_flow->setState(m_state);

    const QString verifier = m_verifier;
    const QString challenge = s256Challenge(m_verifier);
    m_flow->setModifyParametersFunction(
        [verifier, challenge](QAbstractOAuth::Stage stage, QMultiMap<QString, QVariant> *parameters) {
            // The challenge goes out with the consent request and the verifier only with the code
            // exchange, so the provider can check that both come from the same client.
            switch (stage) {
            case QAbstractOAuth::Stage::RequestingAuthorization:
                parameters->insert(QStringLiteral("code_challenge"), challenge);
                parameters->insert(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
                break;
            case QAbstractOAuth::Stage::RequestingAccessToken: {
                // The listener leaves characters such as "+" percent-encoded in the
                // received code and the flow percent-encodes it once more before the
                // body (which keeps existing escapes) is built: undo one layer.
                const QByteArray encoded = parameters->value(kCodeKey).toString().toUtf8();
                // A code "a+b" is "a%252Bb" here and leaves as "a%2Bb". replace() matters because
                // insert() on a multimap would add a second code beside the first.
                parameters->replace(kCodeKey, QUrl::fromPercentEncoding(encoded));
                parameters->insert(QStringLiteral("code_verifier"), verifier);
                break;
            }
            default:
                break;
            }
        });

    connect(m_flow, &QAbstractOAuth::authorizeWithBrowser, this, &GoogleOAuthFlow::onAuthorizeWithBrowser);
    connect(m_flow, &QAbstractOAuth::granted, this, &GoogleOAuthFlow::onGranted);
    connect(m_flow, &QAbstractOAuth2::error, this,
            [this](const QString &, const QString &, const QUrl &) {
                fail(refused(QStringLiteral("The identity provider refused the sign-in")));
            });
}

GoogleOAuthFlow::~GoogleOAuthFlow()
{
    stopListening();
}

QUrl GoogleOAuthFlow::redirectUri() const
{
    // The URL is empty before a run and again once the listener has closed.
    return m_handler && m_handler->isListening() ? QUrl(m_handler->callback()) : QUrl();
}

bool GoogleOAuthFlow::isListening() const
{
    return m_handler && m_handler->isListening();
}

QCoro::Task<QString> GoogleOAuthFlow::accessToken(std::chrono::milliseconds timeout)
{
    // A second run would reuse the old state and verifier and find m_done already set.
    if (m_started)
        throw PlatformError(PlatformError::Kind::Internal, QStringLiteral("This sign-in has already run"));
    m_started = true;

    m_handler = new LoopbackReplyHandler(this);
    // Checked before grant(), so a listener that could not start ends the run without opening a
    // browser.
    if (!m_handler->isListening())
        throw PlatformError(PlatformError::Kind::Network,
                            QStringLiteral("Could not listen for the browser's answer on the loopback address"));
    m_handler->setCallbackPath(kCallbackPath);
    m_handler->setCallbackText(kObtainedPage);
    // Connected before grant(): the flow connects its own handler there, so the
    // answer is judged here first.
    connect(m_handler, &QAbstractOAuthReplyHandler::callbackReceived, this, &GoogleOAuthFlow::onCallback);
    connect(m_handler, &LoopbackReplyHandler::tokenRequestFailed, this, &GoogleOAuthFlow::onTokenRequestFailed);
    // Runs after the flow has handled the tokens: without a grant by then, none came.
    connect(
        m_handler, &QAbstractOAuthReplyHandler::tokensReceived, this,
        [this](const QVariantMap &) {
            if (m_flow->status() != QAbstractOAuth::Status::Granted)
                fail(refused(QStringLiteral("The identity provider sent no access token")));
        },
        Qt::QueuedConnection);
    m_flow->setReplyHandler(m_handler);

    m_flow->grant();
    // grant() can end the run before it returns, for instance when the launcher fails. completed
    // has then been emitted already, and waiting for it would last until the timeout.
    if (!m_done) {
        auto waited = co_await qCoro(this, &GoogleOAuthFlow::completed, timeout);
        // The wait's own result is not needed, since m_done tells a finished run from a timeout.
        Q_UNUSED(waited);
        if (!m_done)
            fail(PlatformError(PlatformError::Kind::Network,
                               QStringLiteral("The sign-in in the browser was not completed in time"),
                               PlatformError::ConsentTimedOut));
    }
    stopListening();
    if (m_failure)
        throw *m_failure;
    co_return m_token;
}

void GoogleOAuthFlow::onAuthorizeWithBrowser(const QUrl &address)
{
    if (m_done)
        return;
    if (!m_launcher || !m_launcher(address))
        fail(PlatformError(PlatformError::Kind::Internal,
                           QStringLiteral("Could not lauch ") + address.toString(QUrl::FullyEncoded)));
}

void GoogleOAuthFlow::onCallback(const QVariantMap &values)
{
    // m_callbackSeen is separate from m_done because an accepted answer leaves the run open until
    // the token arrives; a further answer in that interval must not be judged.
    if (m_callbackSeen || m_done)
        return;
    m_callbackSeen = true;
    // One answer only: nothing else is accepted on this port.
    if (m_handler)
        m_handler->close();

    // The state is compared first, so an answer to some other request is not reported as the
    // user's refusal.
    if (values.value(kStateKey).toString() != m_state) {
        // Replaces the success page that accessToken installed.
        m_handler->setCallbackText(kRefusedPage);
        fail(refused(QStringLiteral("The answer to the sign-in request did not match it")));
        return;
    }
    // A missing or empty code counts as a refusal even without an error member. A good answer
    // passes both checks and leaves the run open for the token exchange.
    if (values.contains(kErrorKey) || values.value(kCodeKey).toString().isEmpty()) {
        m_handler->setCallbackText(kRefusedPage);
        fail(refused(QStringLiteral("The sign-in was refused or cancelled")));
    }
}

void GoogleOAuthFlow::onTokenRequestFailed()
{
    fail(refused(QStringLiteral("The identity provider refused the authorization code")));
}

void GoogleOAuthFlow::onGranted()
{
    const QString token = m_flow->token();
    if (token.isEmpty()) {
        fail(refused(QStringLiteral("The identity provider sent no access token")));
        return;
    }
    succeed(token);
}

void GoogleOAuthFlow::succeed(QString token)
{
    if (m_done)
        return;
    // Flag and token are set before completed is emitted, because accessToken reads both when it
    // resumes.
    m_done = true;
    m_token = std::move(token);
    stopListening();
    Q_EMIT completed();
}

void GoogleOAuthFlow::fail(PlatformError error)
{
    // The first failure wins: after a state mismatch, a later error from the flow does not replace
    // the reason accessToken throws.
    if (m_done)
        return;
    m_done = true;
    m_failure = std::move(error);
    stopListening();
    Q_EMIT completed();
}

void GoogleOAuthFlow::stopListening()
{
    // May be called repeatedly. The handler is null before a run, and the QPointer also becomes
    // null if the handler is destroyed.
    if (m_handler && m_handler->isListening())
        m_handler->close();
}

} // namespace velmo

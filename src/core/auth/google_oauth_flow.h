#pragma once

#include "config/deployment_settings.h"
#include "values/platform_error.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QOAuth2AuthorizationCodeFlow;

namespace velmo {

class LoopbackReplyHandler;

// Google sign-in for an installed application: the consent page opens in the
// system browser, the browser comes back to a one-shot listener on
// http://localhost:<port chosen by the system>/, and the authorization code is
// exchanged for an access token. The request carries a random state (checked
// before the code is used) and a PKCE S256 challenge.
//
// One object runs one sign-in. Client id, client secret and tokens are never
// logged and never appear in error texts.
class GoogleOAuthFlow : public QObject {
    Q_OBJECT
public:
    // Opens the consent address; false when it could not be opened.
    using Launcher = std::function<bool(const QUrl &address)>;

    static constexpr std::chrono::minutes kDefaultTimeout{10};
    static inline const QString kCallbackPath = QStringLiteral("/oauth2callback");

    explicit GoogleOAuthFlow(const DeploymentSettings &settings, QObject *parent = nullptr);
    ~GoogleOAuthFlow() override;

    // Without a launcher every run fails as if the browser could not be opened.
    void setLauncher(Launcher launcher) { m_launcher = std::move(launcher); }

    // Runs the consent flow and returns the access token. Throws PlatformError:
    // Authentication (code ProviderRejected) when the provider refuses, the answer's
    // state does not match or the token exchange fails; Internal with the text
    // "Could not lauch <address>" when the launcher fails; Network (code ConsentTimedOut)
    // on timeout. The loopback listener is closed whenever the run ends.
    QCoro::Task<QString> accessToken(std::chrono::milliseconds timeout = kDefaultTimeout);

    // The listener's redirect address while a run waits for the browser (tests).
    QUrl redirectUri() const;
    bool isListening() const;

Q_SIGNALS:
    void completed();

private:
    void onAuthorizeWithBrowser(const QUrl &address);
    void onCallback(const QVariantMap &values);
    void onTokenRequestFailed();
    void onGranted();
    void succeed(QString token);
    void fail(PlatformError error);
    void stopListening();

    QNetworkAccessManager *m_network = nullptr;
    QOAuth2AuthorizationCodeFlow *m_flow = nullptr;
    QPointer<LoopbackReplyHandler> m_handler;
    Launcher m_launcher;

    QString m_state;
    QString m_verifier;
    bool m_started = false;
    bool m_done = false;
    bool m_callbackSeen = false;
    QString m_token;
    std::optional<PlatformError> m_failure;
};

} // namespace velmo

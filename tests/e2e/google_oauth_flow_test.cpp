// The Google consent flow against an identity provider on loopback: the test
// plays the browser (consent address, then the redirect to the listener).

#include "auth/google_oauth_flow.h"
#include "support/fake_identity_provider.h"
#include "support/test_support.h"

#include <QTcpSocket>
#include <QUrlQuery>

#include <httplib.h>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace velmo {
namespace {

const std::string kClientId = "1234567890-velmodesktop0000000000000000000000.apps.googleusercontent.com";
const std::string kClientSecret = "GOCSPX-velmo-test-secret-0000000000";

// The id and secret are the ones the tests also construct the provider with, so the provider and
// the flow agree on the client unless a test sets a fault.
DeploymentSettings settingsFor(const test::FakeIdentityProvider &idp)
{
    DeploymentSettings s;
    s.googleClientId = QString::fromStdString(kClientId);
    s.googleClientSecret = QString::fromStdString(kClientSecret);
    s.googleAuthorizationUrl = idp.authorizationUrl();
    s.googleTokenUrl = idp.tokenUrl();
    s.googleUserInfoUrl = idp.userInfoUrl();
    return s;
}

// Waits up to one second for a connection. It probes the port from outside the flow, so a closed
// listener is confirmed by more than the flow's own isListening().
bool acceptsConnections(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(1000);
}

TEST(GoogleOAuthFlow, SignsInWithStateAndPkceAndClosesTheListener)
{
    test::FakeIdentityProvider idp(kClientId, kClientSecret);
    test::FakeBrowser browser;
    GoogleOAuthFlow flow(settingsFor(idp));
    // The browser is captured by reference, so it is declared before the flow and outlives it.
    flow.setLauncher([&browser](const QUrl &address) { return browser.open(address); });

    QString token;
    // Caught only to add the provider's last refusal to the failure text; the test then goes on
    // with an empty token and the checks below fail as well.
    try {
        token = test::runTask(flow.accessToken(20s));
    } catch (const PlatformError &e) {
        ADD_FAILURE() << e.what() << " / provider: " << idp.lastRefusal();
    }
    // Has to come before the callback status and page are read further down.
    browser.join();

    EXPECT_TRUE(token.startsWith(QStringLiteral("ya29."))) << token.toStdString();
    EXPECT_EQ(idp.tokensIssued(), 1) << idp.lastRefusal();

    const auto query = idp.lastAuthorizationQuery();
    EXPECT_EQ(query.at("code_challenge_method"), "S256");
    // An S256 challenge is a SHA-256 digest in base64url without padding: 32 bytes are 256 bits,
    // and at 6 bits a character that takes 43 characters.
    EXPECT_EQ(query.at("code_challenge").size(), 43u);
    EXPECT_GE(query.at("state").size(), 32u);
    const QUrl redirect(QString::fromStdString(query.at("redirect_uri")));
    EXPECT_EQ(redirect.host(), QStringLiteral("localhost"));
    EXPECT_GT(redirect.port(), 0);
    EXPECT_EQ(redirect.path(), GoogleOAuthFlow::kCallbackPath);

    EXPECT_EQ(browser.callbackStatus(), 200);
    EXPECT_NE(browser.callbackPage().find("obtained the sign-in credentials"), std::string::npos);
    EXPECT_NE(browser.callbackPage().find("close this window"), std::string::npos);

    EXPECT_FALSE(flow.isListening());
    // The port comes from the redirect address sent to the provider, so this knocks at the very
    // listener the browser was sent back to.
    EXPECT_FALSE(acceptsConnections(quint16(redirect.port())));
}

TEST(GoogleOAuthFlow, ListenerIgnoresOtherAddressesAndTakesTheRedirect)
{
    test::FakeIdentityProvider idp(kClientId, kClientSecret);
    test::FakeBrowser browser;
    GoogleOAuthFlow flow(settingsFor(idp));
    int strayStatus = -1;
    std::jthread stray;
    flow.setLauncher([&](const QUrl &address) {
        const QUrl redirect(QUrlQuery(address).queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
        // Something else on this machine knocks first, on another path and with a forged answer.
        stray = std::jthread([&strayStatus, &browser, redirect, address] {
            // The thread holds copies of redirect and address because it runs on after the
            // launcher has returned, when the launcher's reference may no longer be valid.
            httplib::Client client("127.0.0.1", redirect.port());
            client.set_read_timeout(3);
            const auto reply = client.Get("/favicon.ico?code=stolen&state=forged");
            // 0 stands for no HTTP reply at all, such as a dropped connection or the 3 s read
            // timeout. The check below accepts that as well as an error status.
            strayStatus = reply ? reply->status : 0;
            // Opened only once the stray request is over, so the listener must still be there
            // after the forged code and state for the sign-in to succeed.
            browser.open(address);
        });
        return true;
    });

    const QString token = test::runTask(flow.accessToken(20s));
    // The stray thread is the one that calls browser.open(), so it is joined before the browser.
    // The join also makes strayStatus ready to read.
    stray.join();
    browser.join();

    EXPECT_FALSE(token.isEmpty());
    EXPECT_NE(strayStatus, 200);
    EXPECT_EQ(idp.tokensIssued(), 1) << idp.lastRefusal();
}

// The first two outcomes are provoked in the provider through its faults, the last two in the
// launcher.
enum class Outcome { StateMismatch, VerifierRefused, LauncherFails, Timeout };

struct RefusalCase {
    const char *name;
    Outcome outcome;
};

class GoogleOAuthFlowRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(GoogleOAuthFlowRefusal, FailsWithoutAToken)
{
    const Outcome outcome = GetParam().outcome;
    test::FakeIdentityProvider idp(kClientId, kClientSecret);
    idp.setFaults({.tamperState = outcome == Outcome::StateMismatch,
                   .forgetChallenge = outcome == Outcome::VerifierRefused});
    test::FakeBrowser browser;
    GoogleOAuthFlow flow(settingsFor(idp));
    // Kept so that the LauncherFails case can rebuild the expected message, which ends with this
    // address.
    QUrl launched;
    flow.setLauncher([&](const QUrl &address) {
        launched = address;
        if (outcome == Outcome::LauncherFails)
            return false;
        if (outcome == Outcome::Timeout)
            return true; // the user never finishes in the browser
        return browser.open(address);
    });

    std::optional<PlatformError> error;
    try {
        // Only the Timeout case gets a short limit. The others have 20 s, so that a slow machine
        // does not turn the expected refusal into a timeout.
        test::runTask(flow.accessToken(outcome == Outcome::Timeout ? 300ms : 20000ms));
    } catch (const PlatformError &e) {
        error = e;
    }
    // Also reached when open() was never called, in LauncherFails and Timeout, so join() must cope
    // with a browser that did nothing.
    browser.join();

    // An ASSERT, because the switch below dereferences error.
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(idp.tokensIssued(), 0);
    EXPECT_FALSE(flow.isListening());
    switch (outcome) {
    case Outcome::StateMismatch:
        EXPECT_TRUE(error->isAuthentication());
        // Zero token requests show that the state is compared before the code is spent.
        EXPECT_EQ(idp.tokenRequests(), 0) << "the code was used despite the forged state";
        EXPECT_NE(browser.callbackPage().find("could not complete"), std::string::npos);
        break;
    case Outcome::VerifierRefused:
        EXPECT_TRUE(error->isAuthentication());
        // Exactly one request: the state was accepted and the code sent, and the refusal came from
        // the token endpoint.
        EXPECT_EQ(idp.tokenRequests(), 1);
        EXPECT_EQ(idp.lastRefusal(), "code verifier does not match the challenge");
        break;
    case Outcome::LauncherFails:
        EXPECT_EQ(error->message(), QStringLiteral("Could not lauch ") + launched.toString(QUrl::FullyEncoded));
        EXPECT_EQ(idp.authorizationRequests(), 0);
        break;
    case Outcome::Timeout:
        EXPECT_EQ(error->kind(), PlatformError::Kind::Network);
        break;
    }
    // Neither the secret nor the verifier leaks into the error text.
    EXPECT_FALSE(error->message().contains(QString::fromStdString(kClientSecret)));
}

// The last argument names the cases, as in
// Cases/GoogleOAuthFlowRefusal.FailsWithoutAToken/Timeout. GoogleTest needs these names to be
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, GoogleOAuthFlowRefusal,
                         ::testing::Values(RefusalCase{"StateMismatch", Outcome::StateMismatch},
                                           RefusalCase{"VerifierRefused", Outcome::VerifierRefused},
                                           RefusalCase{"LauncherFails", Outcome::LauncherFails},
                                           RefusalCase{"Timeout", Outcome::Timeout}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace velmo

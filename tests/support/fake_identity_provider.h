#pragma once

#include <QString>
#include <QUrl>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace velmo::test {

// An OAuth 2.0 identity provider on 127.0.0.1 speaking the authorization-code
// protocol of an installed application (RFC 6749, 7636, 8252):
//  GET  /authorize  checks the client, the loopback redirect address and the S256
//                   challenge, then answers 302 to the redirect address with a code
//                   and the state.
//  POST /token      checks the client credentials, the code, the redirect address
//                   and the PKCE verifier against the challenge; answers a bearer token.
//  GET  /userinfo   checks the bearer token; answers sub, email, email_verified,
//                   name, picture.
//  GET  /tokeninfo  ?access_token=: says whom the token was issued to, as Google's
//                   token-info endpoint does (aud, azp, sub, scope, exp,
//                   expires_in, email, email_verified; numbers and booleans as
//                   strings); 400 invalid_token for a token it did not issue.
// It serves from its own thread until destroyed.
class FakeIdentityProvider {
public:
    struct Account {
        std::string subject = "google-subject-1";
        std::string email = "ada@example.com"; // empty: the profile has none
        bool emailVerified = true;
        std::optional<std::string> name = std::string("Ada Lovelace");
        std::optional<std::string> picture = std::string("https://pictures.example.com/ada.png");
    };

    // Misbehaviours for the refusal cases.
    struct Faults {
        // The redirect carries a state other than the one asked with.
        bool tamperState = false;
        // The challenge is remembered wrongly, so no verifier matches it.
        bool forgetChallenge = false;
    };

    FakeIdentityProvider(std::string clientId, std::string clientSecret);
    ~FakeIdentityProvider();
    FakeIdentityProvider(const FakeIdentityProvider &) = delete;
    FakeIdentityProvider &operator=(const FakeIdentityProvider &) = delete;

    void setAccount(Account account);
    void setFaults(Faults faults);
    // A token as if this provider had issued it to the client `audience` for
    // the account, without the browser's part (a server checks it).
    std::string issueToken(const Account &account, const std::string &audience);
    // While held, /tokeninfo and /userinfo take requests but answer none of
    // them (a provider that hangs); release() lets them answer.
    void hold();
    void release();

    QUrl authorizationUrl() const;
    QUrl tokenUrl() const;
    QUrl userInfoUrl() const;
    QUrl tokenInfoUrl() const;

    int authorizationRequests() const;
    int tokenRequests() const;
    int tokensIssued() const;
    int userInfoRequests() const;
    int tokenInfoRequests() const;
    // Token-info and user-info requests being answered now, and the most ever at once.
    int checksInFlight() const;
    int mostChecksAtOnce() const;
    // Why the last refused request was refused ("" when none was).
    std::string lastRefusal() const;
    // The query of the last authorization request.
    std::map<std::string, std::string> lastAuthorizationQuery() const;

private:
    struct Grant {
        std::string challenge;
        std::string redirectUri;
    };
    struct Issued {
        Account account;
        std::string audience;
    };
    void refuse(const std::string &why);
    QUrl endpoint(const char *path) const;
    // The token of an "Authorization: Bearer" header or the access_token parameter,
    // if this provider issued it. Waits while answers are held. Call with the lock held.
    const Issued *issued(std::unique_lock<std::mutex> &lock, const std::string &token);

    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    const std::string m_clientId;
    const std::string m_clientSecret;

    mutable std::mutex m_mutex;
    Account m_account;
    Faults m_faults;
    std::map<std::string, Grant> m_codes;
    std::map<std::string, Issued> m_tokens; // by access token
    std::condition_variable m_released;
    bool m_holding = false;
    int m_checksInFlight = 0;
    int m_mostChecksAtOnce = 0;
    int m_tokenInfoRequests = 0;
    std::map<std::string, std::string> m_lastAuthorizationQuery;
    int m_authorizationRequests = 0;
    int m_tokenRequests = 0;
    int m_tokensIssued = 0;
    int m_userInfoRequests = 0;
    std::string m_lastRefusal;
    int m_counter = 0;
};

// The browser's part of a sign-in: fetches the consent address without following
// its redirect, then opens the redirect target (the program's loopback listener).
// Runs on its own thread; join() before checking the results.
class FakeBrowser {
public:
    FakeBrowser() = default;
    ~FakeBrowser();
    FakeBrowser(const FakeBrowser &) = delete;
    FakeBrowser &operator=(const FakeBrowser &) = delete;

    // Starts the visit and returns true at once (as a desktop launcher does).
    bool open(const QUrl &address);
    void join();

    // Results, valid after join().
    QUrl openedAddress() const { return m_opened; }
    QUrl redirectedTo() const { return m_redirectedTo; }
    int callbackStatus() const { return m_callbackStatus; }
    std::string callbackPage() const { return m_callbackPage; }

private:
    void visit(QUrl address);

    std::thread m_thread;
    QUrl m_opened;
    QUrl m_redirectedTo;
    int m_callbackStatus = 0;
    std::string m_callbackPage;
};

} // namespace velmo::test

/*
 * Plays both outside parties of a browser sign-in over real HTTP: a provider that serves its
 * routes from a background thread, and a browser that carries the provider's redirect to the
 * program's listener. /authorize stores a grant under a fresh code, /token trades that code for an
 * access token, and /userinfo and /tokeninfo look the token up. Handlers, setters and counters
 * share one mutex, and hold() parks the two lookup routes on a condition variable. The browser has
 * no lock, so its results may be read only after join().
 */
#include "fake_identity_provider.h"

#include "values/ids.h"

#include <httplib.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

namespace velmo::test {

namespace {

// SHA-256 gives 32 bytes, which unpadded base64url writes as 43 characters, the length /authorize
// demands of a challenge.
std::string s256(const std::string &verifier)
{
    const QByteArray digest = QCryptographicHash::hash(QByteArray::fromStdString(verifier), QCryptographicHash::Sha256);
    return digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals).toStdString();
}

// Form fields of an application/x-www-form-urlencoded body.
std::map<std::string, std::string> formFields(const std::string &body)
{
    std::map<std::string, std::string> fields;
    QString text = QString::fromStdString(body);
    // A plus stands for a space here and must be replaced before percent-decoding, which turns an
    // escaped plus into a real one: a%2Bb+c becomes "a+b c".
    text.replace(QLatin1Char('+'), QLatin1Char(' '));
    const QUrlQuery query(text);
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded))
        fields[key.toStdString()] = value.toStdString();
    return fields;
}

std::string param(const httplib::Request &req, const char *key)
{
    return req.has_param(key) ? req.get_param_value(key) : std::string();
}

std::string jsonText(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// The port must be explicit, since port() is -1 without one. A query in the address would be lost,
// as /authorize sets its own.
bool isLoopbackRedirect(const QUrl &url)
{
    return url.isValid() && url.scheme() == QStringLiteral("http")
        && (url.host() == QStringLiteral("localhost") || url.host() == QStringLiteral("127.0.0.1"))
        && url.port() > 0 && !url.hasQuery() && !url.hasFragment();
}

} // namespace

FakeIdentityProvider::FakeIdentityProvider(std::string clientId, std::string clientSecret)
    : m_server(std::make_unique<httplib::Server>())
    , m_clientId(std::move(clientId))
    , m_clientSecret(std::move(clientSecret))
{
    // Handlers run on the server's threads and keep the mutex to the end, which refuse() relies
    // on. The request is counted and its query recorded before the checks, so refused ones show up
    // too.
    m_server->Get("/authorize", [this](const httplib::Request &req, httplib::Response &res) {
        std::lock_guard lock(m_mutex);
        ++m_authorizationRequests;
        m_lastAuthorizationQuery.clear();
        for (const auto &[key, value] : req.params)
            m_lastAuthorizationQuery[key] = value;

        const QUrl redirect(QString::fromStdString(param(req, "redirect_uri")));
        const QString scope = QString::fromStdString(param(req, "scope"));
        const std::string challenge = param(req, "code_challenge");
        const std::string state = param(req, "state");
        std::string why;
        if (param(req, "client_id") != m_clientId)
            why = "unknown client";
        else if (param(req, "response_type") != "code")
            why = "unsupported response type";
        else if (!isLoopbackRedirect(redirect))
            why = "redirect address is not a loopback address";
        else if (param(req, "code_challenge_method") != "S256" || challenge.size() != 43)
            why = "missing or malformed S256 code challenge";
        else if (!scope.split(QLatin1Char(' ')).contains(QStringLiteral("email"))
                 || !scope.split(QLatin1Char(' ')).contains(QStringLiteral("profile")))
            why = "scopes email and profile were not asked for";
        else if (state.empty())
            why = "no state";
        // The refusal is answered here, not redirected, so FakeBrowser sees no 302 and does not
        // contact the listener.
        if (!why.empty()) {
            refuse(why);
            res.status = 400;
            res.set_content(why, "text/plain");
            return;
        }

        // Codes hold "/" like Google's, and "+" (any visible character may occur):
        // both must come back to the token endpoint unchanged.
        const std::string code = "4/0A" + std::to_string(++m_counter) + "+" + randomHex(16).toStdString();
        // The challenge is kept for /token to compare with the hashed verifier. "forgotten" has 9
        // characters and a hash has 43, so under that fault no verifier can match.
        m_codes[code] = Grant{m_faults.forgetChallenge ? std::string("forgotten") : challenge,
                              redirect.toString().toStdString()};
        QUrl target = redirect;
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("state"),
                           m_faults.tamperState ? QStringLiteral("forged-state") : QString::fromStdString(state));
        // Encoded beforehand so that the plus travels as %2B; a bare plus could be read as a space
        // by the receiver, and /token would then not find the code.
        query.addQueryItem(QStringLiteral("code"),
                           QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(code))));
        query.addQueryItem(QStringLiteral("scope"), QStringLiteral("email profile"));
        target.setQuery(query);
        res.set_redirect(target.toString(QUrl::FullyEncoded).toStdString(), 302);
    });

    m_server->Post("/token", [this](const httplib::Request &req, httplib::Response &res) {
        std::lock_guard lock(m_mutex);
        ++m_tokenRequests;
        auto fields = formFields(req.body);
        std::string why;
        // Looked up before the checks because the later ones read the grant; the test against
        // end() has to stay ahead of those. A missing field reads as empty.
        const auto grant = m_codes.find(fields["code"]);
        if (fields["grant_type"] != "authorization_code")
            why = "unsupported grant type";
        else if (fields["client_id"] != m_clientId || fields["client_secret"] != m_clientSecret)
            why = "wrong client credentials";
        else if (grant == m_codes.end())
            why = "unknown or used code";
        else if (fields["redirect_uri"] != grant->second.redirectUri)
            why = "redirect address differs from the authorization request: " + fields["redirect_uri"] + " vs "
                + grant->second.redirectUri;
        else if (fields["code_verifier"].empty() || s256(fields["code_verifier"]) != grant->second.challenge)
            why = "code verifier does not match the challenge";
        // This runs for refused exchanges as well: after a wrong verifier, a second try with the
        // right one gets "unknown or used code". It must follow the checks, which still read the
        // grant.
        if (grant != m_codes.end())
            m_codes.erase(grant); // a code is good for one exchange only
        if (!why.empty()) {
            refuse(why);
            res.status = 400;
            res.set_content(jsonText({{QStringLiteral("error"), QStringLiteral("invalid_grant")},
                                      {QStringLiteral("error_description"), QString::fromStdString(why)}}),
                            "application/json");
            return;
        }
        const std::string token = "ya29." + randomHex(24).toStdString();
        // The account is copied now, so a later setAccount() leaves tokens already issued as they
        // were.
        m_tokens[token] = Issued{m_account, m_clientId};
        ++m_tokensIssued;
        res.set_content(jsonText({{QStringLiteral("access_token"), QString::fromStdString(token)},
                                  {QStringLiteral("expires_in"), 3599},
                                  {QStringLiteral("token_type"), QStringLiteral("Bearer")},
                                  {QStringLiteral("scope"), QStringLiteral("email profile")}}),
                        "application/json");
    });

    m_server->Get("/userinfo", [this](const httplib::Request &req, httplib::Response &res) {
        // A unique_lock, because issued() may wait and has to give the mutex up meanwhile.
        std::unique_lock lock(m_mutex);
        ++m_userInfoRequests;
        const std::string header = req.get_header_value("Authorization");
        const std::string prefix = "Bearer ";
        // rfind from position 0 tests only the start of the header. Another scheme yields an empty
        // token, which m_tokens does not hold.
        const Issued *token = issued(lock, header.rfind(prefix, 0) == 0 ? header.substr(prefix.size()) : std::string());
        if (!token) {
            refuse("missing or unknown bearer token");
            res.status = 401;
            res.set_header("WWW-Authenticate", "Bearer error=\"invalid_token\"");
            res.set_content(jsonText({{QStringLiteral("error"), QStringLiteral("invalid_token")}}),
                            "application/json");
            return;
        }
        const Account &account = token->account;
        QJsonObject info{{QStringLiteral("sub"), QString::fromStdString(account.subject)}};
        // Without an address both email fields are left out. Here email_verified is a JSON
        // boolean, while /tokeninfo sends it as text.
        if (!account.email.empty()) {
            info.insert(QStringLiteral("email"), QString::fromStdString(account.email));
            info.insert(QStringLiteral("email_verified"), account.emailVerified);
        }
        if (account.name)
            info.insert(QStringLiteral("name"), QString::fromStdString(*account.name));
        if (account.picture)
            info.insert(QStringLiteral("picture"), QString::fromStdString(*account.picture));
        res.set_content(jsonText(info), "application/json");
    });

    m_server->Get("/tokeninfo", [this](const httplib::Request &req, httplib::Response &res) {
        std::unique_lock lock(m_mutex);
        ++m_tokenInfoRequests;
        const Issued *token = issued(lock, param(req, "access_token"));
        if (!token) {
            refuse("unknown access token");
            res.status = 400;
            res.set_content(jsonText({{QStringLiteral("error"), QStringLiteral("invalid_token")},
                                      {QStringLiteral("error_description"), QStringLiteral("Invalid Value")}}),
                            "application/json");
            return;
        }
        const QString audience = QString::fromStdString(token->audience);
        // The expiry is counted from the moment of each request, so a token does not age however
        // long a test runs.
        const qint64 expiresIn = 3599;
        QJsonObject info{{QStringLiteral("azp"), audience},
                         {QStringLiteral("aud"), audience},
                         {QStringLiteral("sub"), QString::fromStdString(token->account.subject)},
                         {QStringLiteral("scope"), QStringLiteral("https://www.googleapis.com/auth/userinfo.email "
                                                                  "https://www.googleapis.com/auth/userinfo.profile openid")},
                         {QStringLiteral("exp"), QString::number(QDateTime::currentSecsSinceEpoch() + expiresIn)},
                         {QStringLiteral("expires_in"), QString::number(expiresIn)},
                         {QStringLiteral("access_type"), QStringLiteral("online")}};
        if (!token->account.email.empty()) {
            info.insert(QStringLiteral("email"), QString::fromStdString(token->account.email));
            info.insert(QStringLiteral("email_verified"),
                        token->account.emailVerified ? QStringLiteral("true") : QStringLiteral("false"));
        }
        res.set_content(jsonText(info), "application/json");
    });

    // Binding happens before the thread starts, so m_port is final once the constructor returns
    // and endpoint() can read it without the mutex.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // stop() is only heard once the server runs.
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeIdentityProvider::~FakeIdentityProvider()
{
    // Requests parked in issued() would keep the server's thread from finishing, and the join
    // below would hang, so they are let go first.
    release();
    m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
}

void FakeIdentityProvider::setAccount(Account account)
{
    std::lock_guard lock(m_mutex);
    m_account = std::move(account);
}

// Both faults act in /authorize, so they must be set before the browser's visit; codes already
// given out are unaffected.
void FakeIdentityProvider::setFaults(Faults faults)
{
    std::lock_guard lock(m_mutex);
    m_faults = faults;
}

// Raises tokensIssued() but not tokenRequests().
std::string FakeIdentityProvider::issueToken(const Account &account, const std::string &audience)
{
    std::lock_guard lock(m_mutex);
    const std::string token = "ya29." + randomHex(24).toStdString();
    m_tokens[token] = Issued{account, audience};
    ++m_tokensIssued;
    return token;
}

// Only requests that reach the wait in issued() are held; /authorize and /token go on answering,
// because the wait frees the mutex.
void FakeIdentityProvider::hold()
{
    std::lock_guard lock(m_mutex);
    m_holding = true;
}

// The flag changes under the mutex so that no waiter can miss the wake-up. Notifying after the
// unlock keeps woken threads from running into a mutex still held here.
void FakeIdentityProvider::release()
{
    {
        std::lock_guard lock(m_mutex);
        m_holding = false;
    }
    m_released.notify_all();
}

// Three requests during a hold raise the in-flight count to 3; after release() it falls to 0 and
// the peak stays 3. Without a hold the mutex is kept throughout, so one request alone is counted
// at a time. The returned pointer stays good because tokens are not erased and map entries do not
// move.
const FakeIdentityProvider::Issued *FakeIdentityProvider::issued(std::unique_lock<std::mutex> &lock,
                                                                 const std::string &token)
{
    ++m_checksInFlight;
    m_mostChecksAtOnce = std::max(m_mostChecksAtOnce, m_checksInFlight);
    m_released.wait(lock, [this] { return !m_holding; });
    --m_checksInFlight;
    const auto found = m_tokens.find(token);
    return found == m_tokens.end() ? nullptr : &found->second;
}

QUrl FakeIdentityProvider::endpoint(const char *path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(QLatin1String(path)));
}

QUrl FakeIdentityProvider::authorizationUrl() const
{
    return endpoint("/authorize");
}

QUrl FakeIdentityProvider::tokenUrl() const
{
    return endpoint("/token");
}

QUrl FakeIdentityProvider::userInfoUrl() const
{
    return endpoint("/userinfo");
}

QUrl FakeIdentityProvider::tokenInfoUrl() const
{
    return endpoint("/tokeninfo");
}

int FakeIdentityProvider::authorizationRequests() const
{
    std::lock_guard lock(m_mutex);
    return m_authorizationRequests;
}

int FakeIdentityProvider::tokenRequests() const
{
    std::lock_guard lock(m_mutex);
    return m_tokenRequests;
}

int FakeIdentityProvider::tokensIssued() const
{
    std::lock_guard lock(m_mutex);
    return m_tokensIssued;
}

int FakeIdentityProvider::userInfoRequests() const
{
    std::lock_guard lock(m_mutex);
    return m_userInfoRequests;
}

int FakeIdentityProvider::tokenInfoRequests() const
{
    std::lock_guard lock(m_mutex);
    return m_tokenInfoRequests;
}

// Can be polled during a hold to learn that requests have arrived, since waiting handlers do not
// own the mutex.
int FakeIdentityProvider::checksInFlight() const
{
    std::lock_guard lock(m_mutex);
    return m_checksInFlight;
}

int FakeIdentityProvider::mostChecksAtOnce() const
{
    std::lock_guard lock(m_mutex);
    return m_mostChecksAtOnce;
}

std::string FakeIdentityProvider::lastRefusal() const
{
    std::lock_guard lock(m_mutex);
    return m_lastRefusal;
}

std::map<std::string, std::string> FakeIdentityProvider::lastAuthorizationQuery() const
{
    std::lock_guard lock(m_mutex);
    return m_lastAuthorizationQuery;
}

// The caller already holds m_mutex; locking it again here would deadlock.
void FakeIdentityProvider::refuse(const std::string &why)
{
    m_lastRefusal = why;
}

// ---------------------------------------------------------------------------

FakeBrowser::~FakeBrowser()
{
    join();
}

// Waits for an earlier visit first: assigning to a std::thread that is still joinable ends the
// program. The new thread gets its own copy of the address.
bool FakeBrowser::open(const QUrl &address)
{
    join();
    m_opened = address;
    m_thread = std::thread([this, address] { visit(address); });
    return true;
}

// Does nothing when no visit was started or it was joined before. The results have no lock, and
// joining is what makes them readable from the caller's thread.
void FakeBrowser::join()
{
    if (m_thread.joinable())
        m_thread.join();
}

void FakeBrowser::visit(QUrl address)
{
    // Builds the request target in encoded form, so that %2B in a code stays %2B on the way. An
    // empty path becomes "/", which HTTP requires.
    const auto pathAndQuery = [](const QUrl &url) {
        QString target = url.path(QUrl::FullyEncoded);
        if (target.isEmpty())
            target = QStringLiteral("/");
        if (url.hasQuery())
            target += QLatin1Char('?') + url.query(QUrl::FullyEncoded);
        return target.toStdString();
    };

    httplib::Client provider(address.host().toStdString(), address.port());
    provider.set_connection_timeout(5);
    provider.set_read_timeout(10);
    const auto consent = provider.Get(pathAndQuery(address));
    // No answer or a refusal ends the visit before the listener is called; on a first visit
    // callbackStatus() then stays 0.
    if (!consent || consent->status != 302)
        return;
    m_redirectedTo = QUrl(QString::fromStdString(consent->get_header_value("Location")));

    httplib::Client listener(m_redirectedTo.host().toStdString(), m_redirectedTo.port());
    listener.set_connection_timeout(5);
    listener.set_read_timeout(10);
    const auto answer = listener.Get(pathAndQuery(m_redirectedTo));
    if (!answer)
        return;
    m_callbackStatus = answer->status;
    m_callbackPage = answer->body;
}

} // namespace velmo::test

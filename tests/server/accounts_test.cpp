/*
 * Runs sign-up, password sign-in and Google sign-in against a server process with its own
 * PostgreSQL database, while a fake identity provider answers in Google's place. Tests go in
 * through the desktop client when the resulting user or error code matters, and post raw requests
 * when the HTTP status, the wait or the message does. Accounts and throttle rows live in the
 * database, so a restarted server still knows them and a test can end a wait by changing a row
 * instead of sleeping. The last two tests call the account service inside the test process, where
 * password hashes can be counted.
 */
#include "in_process_accounts.h"
#include "server_harness.h"

#include "api_error.h"
#include "wire.h"

#include "auth/remote_auth_client.h"
#include "net/api_client.h"
#include "store/remote_document_store.h"
#include "support/fake_identity_provider.h"
#include "support/test_support.h"
#include "values/paths.h"
#include "values/platform_error.h"

#include <httplib.h>

#include <thread>

using namespace velmo;

namespace {

// Given both to the server as its own client and to the fake provider, so a token issued for this
// id is accepted and one issued for another id is not.
const std::string kClientId = "1234567890-velmoserver00000000000000000000000.apps.googleusercontent.com";
// The same code answers a refused password sign-up and a refused first Google sign-in.
const QString kSignUpClosed = QStringLiteral("sign-up-closed");

// An answer of the server as the wire carries it.
struct Answer {
    // Stays 0 when no HTTP answer arrived, so a lost connection matches none of the expected
    // statuses.
    int status = 0;
    qint64 retryAfter = 0; // the Retry-After header, 0 when absent
    QString code;
    QString message;
};

// Sends the body as CBOR and reads the answer as CBOR. A body that is not a map, or has no code or
// message, leaves those strings empty instead of failing here, so the caller's expectations have
// to catch it.
Answer post(const QUrl &server, const char *path, const QCborMap &body)
{
    httplib::Client client(server.toString().toStdString());
    // Longer than the 60 seconds the slow-provider test allows the server, so a waiting sign-in is
    // ended by the server and not by this client.
    client.set_read_timeout(120);
    const httplib::Result result = client.Post(path, server::wire::serialize(body), server::wire::kContentType);
    if (!result)
        return {};
    // A missing header reads as an empty string, which toLongLong turns into 0.
    Answer answer{result->status, QByteArray::fromStdString(result->get_header_value("Retry-After")).toLongLong(), {}, {}};
    const QCborMap map = QCborValue::fromCbor(QByteArray::fromStdString(result->body)).toMap();
    answer.code = map.value(QStringLiteral("code")).toString();
    answer.message = map.value(QStringLiteral("message")).toString();
    return answer;
}

// Makes a new HTTP client for each call, which lets many threads call it at once.
Answer signIn(const QUrl &server, const QString &email, const QString &password)
{
    return post(server, "/v1/auth/sign-in", {{QStringLiteral("email"), email}, {QStringLiteral("password"), password}});
}

Answer signUp(const QUrl &server, const QString &email, const QString &password)
{
    return post(server, "/v1/auth/sign-up", {{QStringLiteral("email"), email}, {QStringLiteral("password"), password}});
}

Answer signInWithGoogle(const QUrl &server, const std::string &token)
{
    return post(server, "/v1/auth/google", {{QStringLiteral("accessToken"), QString::fromStdString(token)}});
}

// SetUp runs before each test, so every test and every parameter starts with no accounts and no
// counted attempts.
class ServerAccounts : public ::testing::Test {
protected:
    void SetUp() override
    {
        VELMO_REQUIRE_POSTGRES();
        database = std::make_unique<test::TestDatabase>();
        startServer();
    }

    // Also called in the middle of a test to restart with other settings; the database is kept.
    // The extra text is appended right after the [google] keys, so a bare "timeoutSeconds = 1"
    // belongs to that section, while settings of another section must bring their own header.
    void startServer(const QString &extraSettings = {})
    {
        // The old client and server go first. Assigning the new server straight away would
        // construct it while the old one was still running on the same database.
        desktop.reset();
        server.reset();
        server = std::make_unique<test::ServerProcess>(
            *database, QStringLiteral("[google]\nclientId = %1\ntokenInfoUrl = %2\nuserInfoUrl = %3\n%4")
                           .arg(QString::fromStdString(kClientId), provider.tokenInfoUrl().toString(),
                                provider.userInfoUrl().toString(), extraSettings));
        // A server that did not come up ends this function before a desktop is made, and its
        // output goes into the failure message.
        ASSERT_TRUE(server->isListening()) << server->output().toStdString();
        desktop = std::make_unique<test::RemoteDesktop>(server->url());
    }

    // The authentication code a call failed with, or "" when it succeeded.
    template<typename T>
    static QString codeOf(QCoro::Task<T> task)
    {
        // Only PlatformError is caught; any other exception fails the test. An authentication
        // error without a code becomes "(no code)", because an empty string would read as success
        // to the callers.
        try {
            test::runTask(std::move(task));
            return {};
        } catch (const PlatformError &e) {
            EXPECT_EQ(e.kind(), PlatformError::Kind::Authentication) << e.what();
            return e.code().isEmpty() ? QStringLiteral("(no code)") : e.code();
        }
    }

    // A 429 asking to wait about that long (the database's clock moves on a little before the answer).
    static void expectWait(const Answer &answer, qint64 seconds)
    {
        // The accepted range is the asked wait and the four seconds below it: for 30 that is 26 to
        // 30. It is narrow enough that waits of 30, 60 and 120 cannot be taken for one another.
        EXPECT_EQ(answer.status, 429);
        EXPECT_EQ(answer.code, PlatformError::TooManyAttempts);
        EXPECT_TRUE(answer.message.startsWith(QStringLiteral("Too many attempts, try again in "))) << answer.message.toStdString();
        EXPECT_LE(answer.retryAfter, seconds);
        EXPECT_GT(answer.retryAfter, seconds - 5);
    }

    QString accountCount() const { return database->value(QStringLiteral("SELECT count(*)::text FROM accounts")); }
    // The wait the throttle asked for passes (the clock is the database's).
    void letWaitsPass() const { database->exec(QStringLiteral("UPDATE attempt_throttle SET next_allowed_at = now()")); }

    // Members are destroyed in reverse order: the desktop, then the server, then the database and
    // the provider the server talks to. Keep this order when adding members.
    test::FakeIdentityProvider provider{kClientId, "unused-secret"};
    std::unique_ptr<test::TestDatabase> database;
    std::unique_ptr<test::ServerProcess> server;
    std::unique_ptr<test::RemoteDesktop> desktop;
};

TEST_F(ServerAccounts, SignUpSignOutAndSignInAgain)
{
    // Collects every state the client reports, beginning with the one at the time of watching.
    std::vector<AuthState> states;
    desktop->auth->watchAuthState(desktop->auth.get(), [&states](const AuthState &s) { states.push_back(s); });
    // The spaces around the address are dropped but its capitals are kept for display. The later
    // sign-in in lower case still finds the account, since the lookup goes by the email key.
    const AuthUser created =
        test::runTask(desktop->auth->createAccount(QStringLiteral(" Eva@Example.com "), QStringLiteral("secret1")));
    EXPECT_EQ(created.uid.size(), 20);
    EXPECT_EQ(created.email, QStringLiteral("Eva@Example.com"));
    EXPECT_TRUE(created.displayName.isNull());
    EXPECT_EQ(desktop->auth->currentUser(), created);

    test::runTask(desktop->auth->signOut());
    EXPECT_FALSE(desktop->auth->currentUser());
    EXPECT_FALSE(desktop->api->hasSession());

    const AuthUser again = test::runTask(desktop->auth->signInWithEmail(QStringLiteral("eva@example.com"), QStringLiteral("secret1")));
    EXPECT_EQ(again.uid, created.uid);
    // States may arrive after the calls return, hence the wait. Four is the least to expect:
    // nobody, Eva, nobody after signing out, Eva again.
    ASSERT_TRUE(test::waitUntil([&states] { return states.size() >= 4; }));
    EXPECT_FALSE(states.front()); // the first value: nobody
    EXPECT_EQ(states.back(), again);
    // Only hashes of passwords and tokens are stored; an ASCII address's key is its lower case.
    EXPECT_TRUE(database->value(QStringLiteral("SELECT password_hash FROM accounts")).startsWith(QStringLiteral("$argon2id$")));
    EXPECT_EQ(database->value(QStringLiteral("SELECT email_key FROM accounts")), QStringLiteral("eva@example.com"));
    // Looks for the bytes of the client's current token inside the stored hashes; a count of 0
    // shows that the token itself was not written there.
    EXPECT_EQ(database->value(QStringLiteral("SELECT count(*)::text FROM sessions WHERE position(convert_to('%1', 'UTF8') in token_hash) > 0")
                                  .arg(desktop->api->sessionToken())),
              QStringLiteral("0"));
}

// Accounts that exist before each case: an ASCII one and one with a precomposed "é".
const QString kTaken = QStringLiteral("taken@example.com");
// Here the accented letter is the single character U+00E9. The decomposed spellings below write it
// as "e" followed by U+0301, which looks the same but has other bytes.
const QString kAccented = QStringLiteral("jos\u00e9@example.com");

struct SignUpCase {
    const char *name;
    QString email;
    QString password;
    QString code; // "" when the account is made
};

// GoogleTest prints this name for a failing case instead of dumping the bytes of the struct.
void PrintTo(const SignUpCase &c, std::ostream *os) { *os << c.name; }

class ServerSignUp : public ServerAccounts, public ::testing::WithParamInterface<SignUpCase> {};

TEST_P(ServerSignUp, MakesAnAccountOrSaysWhyAndMakesNone)
{
    // The existing accounts are made through a second client, so the fixture's desktop is still
    // signed out and its current user afterwards depends on the tried sign-up alone.
    test::RemoteDesktop first(server->url());
    test::runTask(first.auth->createAccount(kTaken, QStringLiteral("secret1")));
    test::runTask(first.auth->createAccount(kAccented, QStringLiteral("secret1")));
    const int before = accountCount().toInt();
    const SignUpCase &c = GetParam();
    // With "Ok" the code is empty and the count goes from 2 to 3; with "TooShort" the code is
    // WeakPassword and the count stays at 2. Checking the count as well catches a sign-up that
    // reports an error but leaves an account behind.
    EXPECT_EQ(codeOf(desktop->auth->createAccount(c.email, c.password)), c.code);
    EXPECT_EQ(accountCount().toInt(), before + (c.code.isEmpty() ? 1 : 0));
    EXPECT_EQ(bool(desktop->auth->currentUser()), c.code.isEmpty());
}

const QString kOk = QStringLiteral("secret1");

// Fullwidth letters and the fullwidth at sign normalise to ASCII, so they collide with the taken
// address. A Cyrillic or Greek letter among Latin ones does not normalise away and makes the
// address invalid. The upper password limit counts UTF-8 bytes, not characters: 512 two-byte
// letters and one "p" are 513 characters but 1025 bytes, one too many. Spaces around a password do
// not make it weak, but a password of nothing but spaces is refused.
INSTANTIATE_TEST_SUITE_P(
    Server, ServerSignUp,
    ::testing::Values(
        SignUpCase{"EmailInUse", QStringLiteral("Taken@example.com"), kOk, PlatformError::EmailInUse},
        // Look-alikes of existing addresses: the same account after normalising, or refused.
        SignUpCase{"Fullwidth", QStringLiteral("\uff54\uff41\uff4b\uff45\uff4e@example.com"), kOk, PlatformError::EmailInUse},
        SignUpCase{"FullwidthAtSign", QStringLiteral("taken\uff20example.com"), kOk, PlatformError::EmailInUse},
        SignUpCase{"Decomposed", QStringLiteral("jose\u0301@example.com"), kOk, PlatformError::EmailInUse},
        SignUpCase{"DecomposedUpperCase", QStringLiteral("JOSE\u0301@EXAMPLE.COM"), kOk, PlatformError::EmailInUse},
        SignUpCase{"CyrillicA", QStringLiteral("t\u0430ken@example.com"), kOk, PlatformError::InvalidEmail},
        SignUpCase{"CyrillicInDomain", QStringLiteral("taken@exampl\u0435.com"), kOk, PlatformError::InvalidEmail},
        SignUpCase{"GreekAlpha", QStringLiteral("taken@ex\u03b1mple.com"), kOk, PlatformError::InvalidEmail},
        SignUpCase{"RightToLeftOverride", QStringLiteral("\u202emoc.elpmaxe@nekat"), kOk, PlatformError::InvalidEmail},
        SignUpCase{"RightToLeftOverrideInside", QStringLiteral("taken\u202e@example.com"), kOk, PlatformError::InvalidEmail},
        SignUpCase{"ZeroWidthJoiner", QStringLiteral("ta\u200dken@example.com"), kOk, PlatformError::InvalidEmail},
        SignUpCase{"ControlCharacter", QStringLiteral("tak\u0007en@example.com"), kOk, PlatformError::InvalidEmail},
        SignUpCase{"NoAtSign", QStringLiteral("no at sign"), kOk, PlatformError::InvalidEmail},
        // Addresses in one writing system are welcome.
        SignUpCase{"CyrillicOnly", QStringLiteral("\u0438\u0432\u0430\u043d@\u043f\u0440\u0438\u043c\u0435\u0440.\u0440\u0444"), kOk, {}},
        SignUpCase{"JapaneseWithLatinDomain", QStringLiteral("\u3084\u307e\u3060@\u4f8b\u3048.jp"), kOk, {}},
        // Passwords.
        SignUpCase{"SixNuls", QStringLiteral("new@example.com"), QString(6, QChar(0)), PlatformError::WeakPassword},
        SignUpCase{"SixSpaces", QStringLiteral("new@example.com"), QString(6, QLatin1Char(' ')), PlatformError::WeakPassword},
        SignUpCase{"Tab", QStringLiteral("new@example.com"), QStringLiteral("secret\t1"), PlatformError::WeakPassword},
        SignUpCase{"TooShort", QStringLiteral("new@example.com"), QStringLiteral("12345"), PlatformError::WeakPassword},
        SignUpCase{"Bytes1025", QStringLiteral("new@example.com"), QString(1025, QLatin1Char('p')), PlatformError::WeakPassword},
        SignUpCase{"Bytes1025InTwoByteLetters", QStringLiteral("new@example.com"),
                   QString(512, QChar(0xe9)) + QLatin1Char('p'), PlatformError::WeakPassword},
        SignUpCase{"Bytes1024", QStringLiteral("new@example.com"), QString(1024, QLatin1Char('p')), {}},
        SignUpCase{"SpacesAround", QStringLiteral("new@example.com"), QStringLiteral("  pass  "), {}},
        SignUpCase{"Ok", QStringLiteral("new@example.com"), kOk, {}}),
    [](const ::testing::TestParamInfo<SignUpCase> &info) { return std::string(info.param.name); });

// Look-alike spellings of an address find its account when signing in too.
TEST_F(ServerAccounts, NormalisedSpellingsSignInToOneAccount)
{
    // The three spellings differ from the stored one by a capital É, by a separate combining
    // accent, and by fullwidth "jos". All must lead to the same uid.
    const AuthUser created = test::runTask(desktop->auth->createAccount(kAccented, kOk));
    for (const QString &spelling : {QStringLiteral("JOS\u00c9@example.com"), QStringLiteral("jose\u0301@example.com"),
                                    QStringLiteral("\uff4a\uff4f\uff53\u00e9@example.com")}) {
        test::RemoteDesktop other(server->url());
        EXPECT_EQ(test::runTask(other.auth->signInWithEmail(spelling, kOk)).uid, created.uid) << spelling.toStdString();
    }
}

// A wrong password makes the next attempts wait longer and longer; refused
// attempts do not count, and the owner signs in once the wait has passed.
TEST_F(ServerAccounts, WrongPasswordsSlowTheAccountDownWithoutLockingItsOwnerOut)
{
    // The password must differ from every "wrong" step below, so that 401 always means a checked
    // and failed password.
    test::runTask(desktop->auth->createAccount(kTaken, QStringLiteral("right-one")));
    enum Before { Now, AfterTheWait };
    struct Step {
        Before when;
        const char *password;
        int status;
        // Compared only for steps that expect 429.
        qint64 retryAfter;
    };
    // The first five failures are free, and the fifth starts a wait of 30 seconds. During it even
    // the right password gets 429, and asking twice leaves the wait at about 30. The sixth
    // failure, made after the wait, doubles it to 60 and the seventh to 120. A success clears the
    // count, so the two wrong passwords at the end both get 401 again.
    const Step steps[] = {
        {Now, "wrong", 401, 0},
        {Now, "wrong", 401, 0},
        {Now, "wrong", 401, 0},
        {Now, "wrong", 401, 0},
        {Now, "wrong", 401, 0},
        {Now, "right-one", 429, 30},
        {Now, "right-one", 429, 30},
        {AfterTheWait, "wrong", 401, 0},
        {Now, "wrong", 429, 60},
        {AfterTheWait, "wrong", 401, 0},
        {Now, "right-one", 429, 120},
        {AfterTheWait, "right-one", 200, 0},
        // Signed in: the count starts afresh.
        {Now, "wrong", 401, 0},
        {Now, "wrong", 401, 0},
    };
    int index = 0;
    for (const Step &step : steps) {
        SCOPED_TRACE(::testing::Message() << "step " << index++);
        if (step.when == AfterTheWait)
            letWaitsPass();
        // Sent as a raw request because the step needs the status and the Retry-After value.
        const Answer answer = signIn(server->url(), kTaken, QString::fromLatin1(step.password));
        if (step.status == 429)
            expectWait(answer, step.retryAfter);
        else
            EXPECT_EQ(answer.status, step.status);
    }
    // Another account from the same address is not held back.
    test::RemoteDesktop other(server->url());
    test::runTask(other.auth->createAccount(QStringLiteral("other@example.com"), kOk));
    test::runTask(other.auth->signInWithEmail(QStringLiteral("other@example.com"), kOk));
}

// Attempts at the same moment are counted before any is checked: no more
// passwords are checked than the free attempts of the account.
TEST_F(ServerAccounts, ConcurrentWrongPasswordsRunNoMoreChecksThanTheLimit)
{
    test::runTask(desktop->auth->createAccount(kTaken, QStringLiteral("right-one")));
    constexpr int kAttempts = 40;
    // Sized before the threads start: each thread writes only its own element, so no lock is
    // needed, and the vector must not grow meanwhile.
    std::vector<Answer> answers(kAttempts);
    std::vector<std::thread> attackers;
    for (int i = 0; i < kAttempts; ++i)
        attackers.emplace_back([&, i] { answers[std::size_t(i)] = signIn(server->url(), kTaken, QStringLiteral("wrong%1").arg(i)); });
    for (std::thread &attacker : attackers)
        attacker.join();
    // With the five free attempts seen in the step test, 40 requests give 5 checked and 35
    // refused. The two expected counts add up to all attempts, so an answer with any other status,
    // such as 0 for a lost connection, makes an expectation fail.
    int checked = 0;
    int refused = 0;
    for (const Answer &answer : answers) {
        checked += answer.status == 401 ? 1 : 0;
        refused += answer.status == 429 ? 1 : 0;
    }
    EXPECT_EQ(checked, server::AccountService::kFreeAttemptsPerAccount);
    EXPECT_EQ(refused, kAttempts - server::AccountService::kFreeAttemptsPerAccount);
    // The failures have started a wait that would hold back the right password too.
    letWaitsPass();
    EXPECT_EQ(signIn(server->url(), kTaken, QStringLiteral("right-one")).status, 200);
}

TEST_F(ServerAccounts, ManyAccountsGuessedFromOneAddressAreSlowedDown)
{
    // Each guess names a different e-mail, so no account collects more than one failure and the
    // only count that can reach its limit is the address's.
    for (int i = 0; i < server::AccountService::kFreeAttemptsPerAddress; ++i)
        EXPECT_EQ(codeOf(desktop->auth->signInWithEmail(QStringLiteral("guess%1@example.com").arg(i), QStringLiteral("pw1234"))),
                  PlatformError::WrongCredentials);
    expectWait(signIn(server->url(), QStringLiteral("guess99@example.com"), QStringLiteral("pw1234")), 30);
}

TEST_F(ServerAccounts, SignUpsFromOneAddressAreSlowedDown)
{
    // Successful sign-ups use up the free attempts here, whereas a successful sign-in clears an
    // account's count.
    for (int i = 0; i < server::AccountService::kFreeSignUpsPerAddress; ++i)
        EXPECT_EQ(signUp(server->url(), QStringLiteral("new%1@example.com").arg(i), kOk).status, 200);
    const QString before = accountCount();
    expectWait(signUp(server->url(), QStringLiteral("one-more@example.com"), kOk), 30);
    // The refused sign-up must not have made the account, or the retry after the wait would find
    // the e-mail in use.
    EXPECT_EQ(accountCount(), before);
    letWaitsPass();
    EXPECT_EQ(signUp(server->url(), QStringLiteral("one-more@example.com"), kOk).status, 200);
}

TEST_F(ServerAccounts, ClosedSignUpMakesNoAccounts)
{
    test::runTask(desktop->auth->createAccount(kTaken, kOk));
    // A first Google sign-in makes an account, so this one has to happen while sign-up is still
    // open.
    const std::string known = provider.issueToken({.subject = "sub-known", .email = "known@example.com"}, kClientId);
    ASSERT_EQ(signInWithGoogle(server->url(), known).status, 200);
    // Restarts on the same database, which keeps both accounts made above.
    startServer(QStringLiteral("[accounts]\nopenSignUp = false\n"));
    const QString before = accountCount();

    const Answer password = signUp(server->url(), QStringLiteral("new@example.com"), kOk);
    EXPECT_EQ(password.status, 403);
    EXPECT_EQ(password.code, kSignUpClosed);
    EXPECT_EQ(password.message, QStringLiteral("This server does not take new accounts; ask its administrator for one"));
    // A valid token for an unknown subject would need a new account, so closing sign-up has to
    // stop this way in as well.
    const std::string stranger = provider.issueToken({.subject = "sub-new", .email = "stranger@example.com"}, kClientId);
    EXPECT_EQ(signInWithGoogle(server->url(), stranger).code, kSignUpClosed);
    EXPECT_EQ(accountCount(), before);
    // The accounts that exist sign in as before.
    EXPECT_EQ(signIn(server->url(), kTaken, kOk).status, 200);
    EXPECT_EQ(signInWithGoogle(server->url(), known).status, 200);
}

struct GoogleCase {
    const char *name;
    // What the provider will report about the token's holder.
    test::FakeIdentityProvider::Account account;
    // The client id the token is issued for; the server takes only its own.
    std::string audience;
    QString code;     // "" when signed in
    QString photoUrl; // the account's photo after signing in
};

void PrintTo(const GoogleCase &c, std::ostream *os) { *os << c.name; }

class ServerGoogleSignIn : public ServerAccounts, public ::testing::WithParamInterface<GoogleCase> {};

TEST_P(ServerGoogleSignIn, OnlyAVerifiedAddressOfThisServersClientSignsIn)
{
    const GoogleCase &c = GetParam();
    const QString before = accountCount();
    const std::string token = provider.issueToken(c.account, c.audience);
    // An empty expected code means the sign-in succeeds; the checks after the early return apply
    // to that case only.
    EXPECT_EQ(codeOf(desktop->auth->signInWithGoogleAccessToken(QString::fromStdString(token))), c.code);
    if (!c.code.isEmpty()) {
        EXPECT_EQ(accountCount(), before);
        return;
    }
    const std::optional<AuthUser> user = desktop->auth->currentUser();
    ASSERT_TRUE(user);
    EXPECT_EQ(user->email, QString::fromStdString(c.account.email));
    EXPECT_EQ(user->photoUrl, c.photoUrl);
}

using Account = test::FakeIdentityProvider::Account;
const std::string kPicture = "https://pictures.example.com/ada.png";

// Cases set only the fields they are about and leave the others at their defaults.
// "IssuedToAnotherApplication" has an ordinary account and fails on the audience alone. A photo
// address with a javascript: or data: scheme is no reason to refuse the person: the sign-in
// succeeds and the photo is left empty.
INSTANTIATE_TEST_SUITE_P(
    Server, ServerGoogleSignIn,
    ::testing::Values(
        GoogleCase{"Verified", Account{.picture = kPicture}, kClientId, {}, QString::fromStdString(kPicture)},
        GoogleCase{"IssuedToAnotherApplication", Account{}, "999-other-app.apps.googleusercontent.com",
                   PlatformError::ProviderRejected, {}},
        GoogleCase{"EmailNotVerified", Account{.email = "taken@example.com", .emailVerified = false}, kClientId,
                   PlatformError::ProviderRejected, {}},
        GoogleCase{"NoEmail", Account{.email = ""}, kClientId, PlatformError::ProviderRejected, {}},
        GoogleCase{"LookAlikeEmail", Account{.email = "\u0430da@example.com"}, kClientId, PlatformError::ProviderRejected, {}},
        GoogleCase{"JavascriptPhoto", Account{.picture = std::string("javascript:alert(1)")}, kClientId, {}, {}},
        GoogleCase{"DataPhoto", Account{.picture = std::string("data:image/png;base64,iVBORw0KGgo=")}, kClientId, {}, {}}),
    [](const ::testing::TestParamInfo<GoogleCase> &info) { return std::string(info.param.name); });

TEST_F(ServerAccounts, GoogleSubjectMapsToOneAccount)
{
    // Both tokens carry the same subject and e-mail; the second has a new name and no picture, as
    // if the person had changed the profile between sign-ins.
    const std::string first = provider.issueToken(
        {.subject = "sub-7", .email = "gia@example.com", .name = std::string("Gia"), .picture = kPicture}, kClientId);
    const std::string second = provider.issueToken(
        {.subject = "sub-7", .email = "gia@example.com", .name = std::string("Gia B."), .picture = std::nullopt}, kClientId);
    const AuthUser signedIn = test::runTask(desktop->auth->signInWithGoogleAccessToken(QString::fromStdString(first)));
    EXPECT_EQ(signedIn.displayName, QStringLiteral("Gia"));
    EXPECT_EQ(signedIn.photoUrl, QString::fromStdString(kPicture));
    test::runTask(desktop->auth->signOut());

    test::RemoteDesktop other(server->url());
    const AuthUser again = test::runTask(other.auth->signInWithGoogleAccessToken(QString::fromStdString(second)));
    EXPECT_EQ(again.uid, signedIn.uid);
    // Each sign-in takes over the provider's current profile: the name is replaced, and a missing
    // picture clears the stored one instead of keeping it.
    EXPECT_EQ(again.displayName, QStringLiteral("Gia B."));
    EXPECT_TRUE(again.photoUrl.isNull());
    EXPECT_EQ(provider.tokenInfoRequests(), 2); // the server asked the provider itself

    // This token is well formed, so the server has to ask the provider about it, which makes the
    // third request. The next one contains a space and a line break and is refused without a
    // request, so the total stays at 3.
    EXPECT_EQ(codeOf(desktop->auth->signInWithGoogleAccessToken(QStringLiteral("unknown-token"))),
              PlatformError::ProviderRejected);
    EXPECT_EQ(codeOf(desktop->auth->signInWithGoogleAccessToken(QStringLiteral("bad token\r\nX: y"))),
              PlatformError::ProviderRejected);
    EXPECT_EQ(provider.tokenInfoRequests(), 3); // a malformed token never leaves the server
}

// A refused token counts once against the address: the free attempts all reach the provider.
TEST_F(ServerAccounts, RefusedGoogleTokensCountOnce)
{
    // If a refusal were counted twice, 429 would appear about halfway through this loop.
    for (int i = 0; i < server::AccountService::kFreeAttemptsPerAddress; ++i)
        EXPECT_EQ(signInWithGoogle(server->url(), "unknown-" + std::to_string(i)).code, PlatformError::ProviderRejected);
    EXPECT_EQ(provider.tokenInfoRequests(), server::AccountService::kFreeAttemptsPerAddress);
    EXPECT_EQ(signInWithGoogle(server->url(), "unknown-more").status, 429);
    // The throttled sign-in was turned away before the provider was asked, so the number of
    // requests has not moved.
    EXPECT_EQ(provider.tokenInfoRequests(), server::AccountService::kFreeAttemptsPerAddress);
}

TEST_F(ServerAccounts, ProviderThatHangsIsGivenUpOn)
{
    // One second keeps the test short; the setting lands in the [google] section.
    startServer(QStringLiteral("timeoutSeconds = 1\n"));
    // From here the provider leaves requests unanswered until release, so the server's own timeout
    // has to end the sign-in.
    provider.hold();
    const Answer answer = signInWithGoogle(server->url(), provider.issueToken({}, kClientId));
    EXPECT_EQ(answer.status, 504);
    EXPECT_EQ(answer.message, QStringLiteral("Google did not answer in time"));
    provider.release();
    // Not the caller's doing: it does not count as a guess.
    EXPECT_EQ(database->value(QStringLiteral("SELECT attempts::text FROM attempt_throttle WHERE subject LIKE 'address:%'")),
              QStringLiteral("0"));
}

// While the provider is slow, only a few sign-ins wait for it; the others are
// answered at once instead of taking the server's threads.
TEST_F(ServerAccounts, FewSignInsWaitForASlowProvider)
{
    // Far longer than the 30 seconds the test waits for the checks to start, so the held sign-ins
    // do not time out while the busy answers are examined.
    startServer(QStringLiteral("timeoutSeconds = 60\n"));
    // Has to equal the number of provider checks the server allows at once: a smaller number would
    // leave room for the extra sign-ins, a larger one would never be in flight together.
    constexpr int kWaiting = 4;
    provider.hold();
    std::vector<Answer> waited(kWaiting);
    std::vector<std::thread> waiting;
    for (int i = 0; i < kWaiting; ++i) {
        // The token is issued here and copied into the thread along with the index, since both
        // change or end with the loop's next turn.
        const std::string token = provider.issueToken({.subject = "sub-" + std::to_string(i)}, kClientId);
        waiting.emplace_back([&, i, token] { waited[std::size_t(i)] = signInWithGoogle(server->url(), token); });
    }
    // All four places must be taken first, or an extra sign-in could get one and wait instead of
    // being answered at once.
    ASSERT_TRUE(test::waitUntil([&] { return provider.checksInFlight() == kWaiting; }, 30000));
    for (int i = 0; i < 2; ++i) {
        const Answer busy = signInWithGoogle(server->url(), provider.issueToken({}, kClientId));
        EXPECT_EQ(busy.status, 503);
        EXPECT_EQ(busy.message, QStringLiteral("Too many Google sign-ins at once; try again in a moment"));
    }
    // Still four: the two busy sign-ins were refused before reaching the provider.
    EXPECT_EQ(provider.tokenInfoRequests(), kWaiting);
    // Must come before the joins, because the threads wait for answers the provider is holding
    // back.
    provider.release();
    for (std::thread &thread : waiting)
        thread.join();
    for (const Answer &answer : waited)
        EXPECT_EQ(answer.status, 200) << answer.message.toStdString();
    EXPECT_EQ(provider.mostChecksAtOnce(), kWaiting);
}

// The desktop never hangs on a dead server: every request has a timeout.
TEST_F(ServerAccounts, UnreachableServerIsANetworkError)
{
    // The address is read while the server still exists; afterwards the client is pointed at a
    // place where it no longer runs.
    const QUrl url = server->url();
    server.reset();
    test::RemoteDesktop lost(url);
    // Bounds the test even if the connection attempt is not refused straight away.
    lost.api->setTimeout(std::chrono::milliseconds(2000));
    try {
        test::runTask(lost.auth->signInWithEmail(QStringLiteral("x@example.com"), QStringLiteral("secret1")));
        ADD_FAILURE() << "no error";
    } catch (const PlatformError &e) {
        EXPECT_EQ(e.kind(), PlatformError::Kind::Network);
    }
}

// Whether an e-mail has an account does not show in the work a sign-in does:
// an unknown address, an account without a password and a wrong password each
// cost one password hash.
TEST(AccountsInProcess, EverySignInCostsOneHash)
{
    VELMO_REQUIRE_POSTGRES();
    test::InProcessAccounts service;
    service.accounts->signUp(kTaken, kOk, QStringLiteral("192.0.2.1"));
    // Inserted directly, as no provider is involved here; password_hash is left out, which makes
    // this the account without a password.
    service.database.exec(QStringLiteral("INSERT INTO accounts (uid, email, email_key, provider, provider_subject) "
                                         "VALUES ('g1', 'gia@example.com', 'gia@example.com', 'google', 'sub-1')"));
    struct Case {
        const char *name;
        QString email;
        QString password;
        bool right;
    };
    const Case cases[] = {
        {"UnknownEmail", QStringLiteral("nobody@example.com"), kOk, false},
        {"GoogleAccountsEmail", QStringLiteral("gia@example.com"), kOk, false},
        {"WrongPassword", kTaken, QStringLiteral("wrong1"), false},
        {"RightPassword", kTaken, kOk, true},
    };
    // Every attempt comes from its own client address, so failures do not add up in the throttle
    // for one address and change the outcome.
    int address = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int before = service.hashing.runs();
        try {
            service.accounts->signIn(c.email, c.password, QStringLiteral("192.0.2.%1").arg(++address));
            EXPECT_TRUE(c.right);
        } catch (const server::ApiError &error) {
            EXPECT_FALSE(c.right);
            // The three failures share one code and one message, so the answer does not tell an
            // unknown e-mail from a wrong password.
            EXPECT_EQ(error.code(), PlatformError::WrongCredentials);
            EXPECT_EQ(error.message(), QStringLiteral("The e-mail address or the password is wrong"));
        }
        EXPECT_EQ(service.hashing.runs(), before + 1);
    }
}

// Hashing runs a few at a time: a burst of sign-ups never has more than the
// gate's slots hashing at once, and every one of them gets its account.
TEST(AccountsInProcess, ParallelSignUpsHashAFewAtATime)
{
    VELMO_REQUIRE_POSTGRES();
    test::InProcessAccounts service;
    // The bound checked at the end means something only while this is larger than the gate's
    // number of slots.
    constexpr int kSignUps = 8;
    std::vector<std::thread> people;
    std::atomic<int> made{0};
    for (int i = 0; i < kSignUps; ++i) {
        people.emplace_back([&, i] {
            // Each sign-up has its own e-mail and client address, so neither a duplicate nor the
            // sign-up limit per address can refuse one.
            service.accounts->signUp(QStringLiteral("p%1@example.com").arg(i), kOk, QStringLiteral("198.51.100.%1").arg(i));
            // Reached only after signUp has returned, so it counts finished sign-ups; it is atomic
            // because the threads raise it together.
            ++made;
        });
    }
    for (std::thread &person : people)
        person.join();
    EXPECT_EQ(made.load(), kSignUps);
    // An upper bound and not an equality, since how many hashes overlap depends on how the threads
    // are scheduled.
    EXPECT_LE(service.hashing.mostAtOnce(), server::HashingGate::kSlots);
}

} // namespace

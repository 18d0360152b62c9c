#include "server_harness.h"

#include "auth/remote_auth_client.h"
#include "core/user_info_server.h"
#include "net/api_client.h"
#include "store/remote_document_store.h"
#include "support/test_support.h"
#include "values/paths.h"
#include "values/platform_error.h"

using namespace velmo;

namespace {

class ServerAccounts : public ::testing::Test {
protected:
    void SetUp() override
    {
        VELMO_REQUIRE_POSTGRES();
        database = std::make_unique<test::TestDatabase>();
        server = std::make_unique<test::ServerProcess>(
            *database, QStringLiteral("[google]\nuserInfoUrl = %1\n").arg(provider.url().toString()));
        ASSERT_TRUE(server->isListening()) << server->output().toStdString();
        desktop = std::make_unique<test::RemoteDesktop>(server->url());
    }

    // The authentication code a call failed with, or "" when it succeeded.
    template<typename T>
    static QString codeOf(QCoro::Task<T> task)
    {
        try {
            test::runTask(std::move(task));
            return {};
        } catch (const PlatformError &e) {
            EXPECT_EQ(e.kind(), PlatformError::Kind::Authentication) << e.what();
            return e.code().isEmpty() ? QStringLiteral("(no code)") : e.code();
        }
    }

    test::UserInfoServer provider;
    std::unique_ptr<test::TestDatabase> database;
    std::unique_ptr<test::ServerProcess> server;
    std::unique_ptr<test::RemoteDesktop> desktop;
};

TEST_F(ServerAccounts, SignUpSignOutAndSignInAgain)
{
    std::vector<AuthState> states;
    desktop->auth->watchAuthState(desktop->auth.get(), [&states](const AuthState &s) { states.push_back(s); });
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
    ASSERT_TRUE(test::waitUntil([&states] { return states.size() >= 4; }));
    EXPECT_FALSE(states.front()); // the first value: nobody
    EXPECT_EQ(states.back(), again);
    // Only hashes of passwords and tokens are stored.
    EXPECT_TRUE(database->value(QStringLiteral("SELECT password_hash FROM accounts")).startsWith(QStringLiteral("$argon2id$")));
    EXPECT_EQ(database->value(QStringLiteral("SELECT count(*)::text FROM sessions WHERE position(convert_to('%1', 'UTF8') in token_hash) > 0")
                                  .arg(desktop->api->sessionToken())),
              QStringLiteral("0"));
}

struct RefusedSignUp {
    const char *name;
    const char *email;
    const char *password;
    QString code;
};

void PrintTo(const RefusedSignUp &c, std::ostream *os) { *os << c.name; }

class ServerSignUpRefusal : public ServerAccounts, public ::testing::WithParamInterface<RefusedSignUp> {};

TEST_P(ServerSignUpRefusal, SaysWhyAndCreatesNothing)
{
    test::RemoteDesktop first(server->url());
    test::runTask(first.auth->createAccount(QStringLiteral("taken@example.com"), QStringLiteral("secret1")));
    const QString before = database->value(QStringLiteral("SELECT count(*)::text FROM accounts"));
    EXPECT_EQ(codeOf(desktop->auth->createAccount(QString::fromUtf8(GetParam().email), QString::fromUtf8(GetParam().password))),
              GetParam().code);
    EXPECT_EQ(database->value(QStringLiteral("SELECT count(*)::text FROM accounts")), before);
    EXPECT_FALSE(desktop->auth->currentUser());
}

INSTANTIATE_TEST_SUITE_P(Server, ServerSignUpRefusal,
                         ::testing::Values(RefusedSignUp{"EmailInUse", "Taken@example.com", "secret2", PlatformError::EmailInUse},
                                           RefusedSignUp{"WeakPassword", "new@example.com", "12345", PlatformError::WeakPassword},
                                           RefusedSignUp{"InvalidEmail", "no at sign", "secret1", PlatformError::InvalidEmail}),
                         [](const ::testing::TestParamInfo<RefusedSignUp> &info) { return std::string(info.param.name); });

TEST_F(ServerAccounts, RepeatedFailuresAreStoppedPerAccount)
{
    test::RemoteDesktop owner(server->url());
    test::runTask(owner.auth->createAccount(QStringLiteral("target@example.com"), QStringLiteral("right-one")));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(codeOf(desktop->auth->signInWithEmail(QStringLiteral("target@example.com"), QStringLiteral("wrong"))),
                  PlatformError::WrongCredentials);
    // Past the limit even the right password is refused for a while, with a clear message.
    try {
        test::runTask(desktop->auth->signInWithEmail(QStringLiteral("target@example.com"), QStringLiteral("right-one")));
        ADD_FAILURE() << "signed in past the limit";
    } catch (const PlatformError &e) {
        EXPECT_EQ(e.code(), PlatformError::TooManyAttempts);
        EXPECT_EQ(e.message(), QStringLiteral("Too many attempts, try again later"));
    }
    // Another account from the same address is not affected yet.
    test::runTask(owner.auth->createAccount(QStringLiteral("other@example.com"), QStringLiteral("secret1")));
    test::runTask(desktop->auth->signInWithEmail(QStringLiteral("other@example.com"), QStringLiteral("secret1")));
    // The window passes: the account opens again.
    database->exec(QStringLiteral("UPDATE sign_in_failures SET failed_at = failed_at - interval '1 hour'"));
    test::runTask(desktop->auth->signInWithEmail(QStringLiteral("target@example.com"), QStringLiteral("right-one")));
}

TEST_F(ServerAccounts, RepeatedFailuresAreStoppedPerAddress)
{
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(codeOf(desktop->auth->signInWithEmail(QStringLiteral("guess%1@example.com").arg(i), QStringLiteral("pw"))),
                  PlatformError::WrongCredentials);
    EXPECT_EQ(codeOf(desktop->auth->signInWithEmail(QStringLiteral("guess99@example.com"), QStringLiteral("pw"))),
              PlatformError::TooManyAttempts);
}

TEST_F(ServerAccounts, GoogleSubjectMapsToOneAccount)
{
    provider.answer(QStringLiteral("token-1"), test::profile(QStringLiteral("sub-7"), QStringLiteral("gia@example.com"),
                                                            QStringLiteral("Gia"), QStringLiteral("https://p.example.com/g.png")));
    provider.answer(QStringLiteral("token-2"), test::profile(QStringLiteral("sub-7"), QStringLiteral("gia@example.com"),
                                                            QStringLiteral("Gia B.")));
    const AuthUser first = test::runTask(desktop->auth->signInWithGoogleAccessToken(QStringLiteral("token-1")));
    EXPECT_EQ(first.displayName, QStringLiteral("Gia"));
    EXPECT_EQ(first.photoUrl, QStringLiteral("https://p.example.com/g.png"));
    test::runTask(desktop->auth->signOut());

    test::RemoteDesktop other(server->url());
    const AuthUser second = test::runTask(other.auth->signInWithGoogleAccessToken(QStringLiteral("token-2")));
    EXPECT_EQ(second.uid, first.uid);
    EXPECT_EQ(second.displayName, QStringLiteral("Gia B."));
    EXPECT_TRUE(second.photoUrl.isNull());
    EXPECT_EQ(provider.requests, 2); // the server asked the provider itself

    EXPECT_EQ(codeOf(desktop->auth->signInWithGoogleAccessToken(QStringLiteral("unknown-token"))),
              PlatformError::ProviderRejected);
    EXPECT_EQ(codeOf(desktop->auth->signInWithGoogleAccessToken(QStringLiteral("bad token\r\nX: y"))),
              PlatformError::ProviderRejected);
    EXPECT_EQ(provider.requests, 3); // a malformed token never leaves the server
}

// The desktop never hangs on a dead server: every request has a timeout.
TEST_F(ServerAccounts, UnreachableServerIsANetworkError)
{
    const QUrl url = server->url();
    server.reset();
    test::RemoteDesktop lost(url);
    lost.api->setTimeout(std::chrono::milliseconds(2000));
    try {
        test::runTask(lost.auth->signInWithEmail(QStringLiteral("x@example.com"), QStringLiteral("secret1")));
        ADD_FAILURE() << "no error";
    } catch (const PlatformError &e) {
        EXPECT_EQ(e.kind(), PlatformError::Kind::Network);
    }
}

} // namespace

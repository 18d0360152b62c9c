/*
 * Checks how LocalAuthClient signs in with a Google access token, using a test server in place of
 * the provider. A test tells the server what to answer for a token, signs in through the client,
 * and then looks at the account, the error or the number of requests. The fixture opens a new
 * database in a temporary directory for each test, so accounts do not carry over. Tests of
 * failures go through refusal(), which hands the exception back as a value; the unreachable
 * provider needs a client of its own and catches the error itself.
 */
#include "auth/local_auth_client.h"
#include "store/sqlite_database.h"
#include "support/test_support.h"
#include "user_info_server.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTemporaryDir>

#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

using namespace velmo;
using velmo::test::profile;
using velmo::test::UserInfoServer;

namespace {

class GoogleTokenSignInTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here ends SetUp(), and GoogleTest then skips the test body, so no test
        // runs with a null client.
        ASSERT_TRUE(m_dir.isValid());
        m_database = test::runTask(SqliteDatabase::open(m_dir.filePath(QStringLiteral("velmo.db"))));
        client = test::runTask(LocalAuthClient::open(m_database, server.url()));
    }

    // Returns the error so that the caller can check its kind, code and text. If the sign-in
    // succeeds, the test is marked as failed but goes on with an Internal error, which does not
    // match the kinds expected below. Exceptions of other types pass through.
    PlatformError refusal(const QString &token)
    {
        try {
            test::runTask(client->signInWithGoogleAccessToken(token));
        } catch (const PlatformError &e) {
            return e;
        }
        ADD_FAILURE() << "the sign-in was not refused";
        return PlatformError(PlatformError::Kind::Internal, QString());
    }

    // Declared before the client, so it is destroyed after it and its address stays served for the
    // client's whole life.
    UserInfoServer server;
    std::shared_ptr<LocalAuthClient> client;

private:
    QTemporaryDir m_dir;
    std::shared_ptr<SqliteDatabase> m_database;
};

TEST_F(GoogleTokenSignInTest, FirstSignInCreatesTheAccountLaterOnesFindIt)
{
    const QString token = QStringLiteral("ya29.first-token");
    server.answer(token, profile(QStringLiteral("110248495921238986420"), QStringLiteral("ada@gmail.com"),
                                 QStringLiteral("Ada Lovelace"), QStringLiteral("https://pictures.example/ada.png")));
    const AuthUser first = test::runTask(client->signInWithGoogleAccessToken(token));
    // The subject sent has 21 digits and the uid 20 characters, so the uid cannot simply be the
    // subject.
    EXPECT_EQ(first.uid.size(), 20);
    EXPECT_EQ(first.email, QStringLiteral("ada@gmail.com"));
    EXPECT_EQ(first.displayName, QStringLiteral("Ada Lovelace"));
    EXPECT_EQ(first.photoUrl, QStringLiteral("https://pictures.example/ada.png"));
    EXPECT_EQ(client->currentUser(), AuthState(first));
    test::runTask(client->signOut());

    // Same subject, a new token and a changed profile: the same account, brought up to date.
    const QString later = QStringLiteral("ya29.second-token");
    server.answer(later, profile(QStringLiteral("110248495921238986420"), QStringLiteral("ada.l@gmail.com"),
                                 QStringLiteral("Ada King")));
    const AuthUser second = test::runTask(client->signInWithGoogleAccessToken(later));
    EXPECT_EQ(second.uid, first.uid);
    EXPECT_EQ(second.email, QStringLiteral("ada.l@gmail.com"));
    EXPECT_EQ(second.displayName, QStringLiteral("Ada King"));
    // The second profile has no picture, so the address stored at the first sign-in must be
    // cleared and not kept.
    EXPECT_TRUE(second.photoUrl.isNull());
    // One request for each sign-in; signing out asks the provider nothing.
    EXPECT_EQ(server.requests.load(), 2);
}

TEST_F(GoogleTokenSignInTest, AccountWithoutNameOrPictureGivesNullStrings)
{
    const QString token = QStringLiteral("plain-token");
    server.answer(token, profile(QStringLiteral("subject-2"), QStringLiteral("grace@gmail.com")));
    const AuthUser user = test::runTask(client->signInWithGoogleAccessToken(token));
    // Null is stricter than empty: isNull() is false for an empty string that is not null.
    EXPECT_TRUE(user.displayName.isNull());
    EXPECT_TRUE(user.photoUrl.isNull());
    EXPECT_EQ(user.email, QStringLiteral("grace@gmail.com"));
}

TEST_F(GoogleTokenSignInTest, SubjectsAreSeparateAccountsEvenWithTheSameEmailAsAPasswordAccount)
{
    // Created first, so that a lookup by email would find this account and give the Google
    // sign-ins its uid.
    const AuthUser password = test::runTask(client->createAccount(QStringLiteral("ada@gmail.com"),
                                                                  QStringLiteral("secret")));
    server.answer(QStringLiteral("token-a"), profile(QStringLiteral("subject-a"), QStringLiteral("ada@gmail.com")));
    server.answer(QStringLiteral("token-b"), profile(QStringLiteral("subject-b"), QStringLiteral("ada@gmail.com")));
    const AuthUser a = test::runTask(client->signInWithGoogleAccessToken(QStringLiteral("token-a")));
    const AuthUser b = test::runTask(client->signInWithGoogleAccessToken(QStringLiteral("token-b")));
    EXPECT_NE(a.uid, password.uid);
    EXPECT_NE(b.uid, password.uid);
    EXPECT_NE(a.uid, b.uid);
    // The password account is untouched by the Google ones.
    const AuthUser again = test::runTask(client->signInWithEmail(QStringLiteral("ada@gmail.com"),
                                                                 QStringLiteral("secret")));
    EXPECT_EQ(again.uid, password.uid);
}

TEST_F(GoogleTokenSignInTest, RejectedTokenIsAnAuthenticationErrorThatNeverShowsTheToken)
{
    const QString token = QStringLiteral("ya29.a0AfH6SMBx-stolen-looking-token");
    // No answer was registered for this token, so the refusal comes from the server.
    const PlatformError e = refusal(token);
    EXPECT_EQ(e.kind(), PlatformError::Kind::Authentication);
    EXPECT_EQ(e.code(), PlatformError::ProviderRejected);
    EXPECT_FALSE(e.message().contains(token));
    // what() is checked as well as message(), because logs and general handlers often print that
    // text.
    EXPECT_FALSE(QString::fromUtf8(e.what()).contains(token));
    // Exactly one request: the token was really sent, and a refusal is not tried again.
    EXPECT_EQ(server.requests.load(), 1);
    EXPECT_FALSE(client->currentUser());
}

class UnusableAnswerTest : public GoogleTokenSignInTest, public ::testing::WithParamInterface<const char *> {};

TEST_P(UnusableAnswerTest, IsAnAuthenticationError)
{
    // Sends a body that profile() would not produce, to reach the client's own checks of the
    // answer.
    server.answerRaw(QStringLiteral("token"), GetParam());
    const PlatformError e = refusal(QStringLiteral("token"));
    EXPECT_EQ(e.kind(), PlatformError::Kind::Authentication);
    EXPECT_EQ(e.code(), PlatformError::ProviderRejected);
    EXPECT_FALSE(client->currentUser());
}

// In order: no JSON at all, JSON that is not an object, an object without "sub", an empty "sub",
// and a number where a string belongs. The third case shows that an email alone does not identify
// an account.
INSTANTIATE_TEST_SUITE_P(GoogleTokenSignIn, UnusableAnswerTest,
                         ::testing::Values("not json", "[]", R"({"email":"a@gmail.com"})", R"({"sub":""})",
                                           R"({"sub":42})"));

TEST_F(GoogleTokenSignInTest, TokensThatCannotBeBearerTokensAreRefusedWithoutARequest)
{
    // A bearer token travels in a header line, so it can be neither empty nor hold spaces, and a
    // line break would begin a further header.
    for (const QString &token : {QString(), QStringLiteral("two words"), QStringLiteral("line\r\nX-Evil: 1")}) {
        const PlatformError e = refusal(token);
        EXPECT_EQ(e.code(), PlatformError::ProviderRejected);
        // Each string contains the empty string, so this check would fail for the empty token
        // whatever the message said.
        if (!token.isEmpty()) {
            EXPECT_FALSE(e.message().contains(token));
        }
    }
    // Read after all three tokens, so a single request for one of them would show.
    EXPECT_EQ(server.requests.load(), 0);
}

TEST_F(GoogleTokenSignInTest, UnreachableProviderIsANetworkError)
{
    // A port that was just bound and released: nothing listens there.
    quint16 port = 0;
    {
        // Listening without a port number lets the system choose a free one. The socket closes at
        // the end of the block, and the number is kept.
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
        port = closed.serverPort();
    }
    // The fixture's client is tied to the running server, so this test opens a second client with
    // its own database. For the same reason it cannot use refusal().
    QTemporaryDir dir;
    auto database = test::runTask(SqliteDatabase::open(dir.filePath(QStringLiteral("velmo.db"))));
    auto offline = test::runTask(
        LocalAuthClient::open(database, QUrl(QStringLiteral("http://127.0.0.1:%1/v1/userinfo").arg(port))));
    // Bounds the wait should the system neither accept nor refuse the connection.
    offline->setNetworkTimeout(std::chrono::milliseconds(5000));
    const QString token = QStringLiteral("offline-token");
    try {
        test::runTask(offline->signInWithGoogleAccessToken(token));
        ADD_FAILURE() << "no error";
    } catch (const PlatformError &e) {
        EXPECT_EQ(e.kind(), PlatformError::Kind::Network);
        EXPECT_FALSE(e.message().contains(token));
    }
}

TEST_F(GoogleTokenSignInTest, SlowProviderTimesOutAsANetworkError)
{
    // The answer is held back for 1500 ms and the client waits 200 ms, so the time limit is
    // reached well before the profile could arrive.
    server.delayMs = 1500;
    server.answer(QStringLiteral("slow-token"), profile(QStringLiteral("s"), QStringLiteral("s@gmail.com")));
    client->setNetworkTimeout(std::chrono::milliseconds(200));
    const PlatformError e = refusal(QStringLiteral("slow-token"));
    EXPECT_EQ(e.kind(), PlatformError::Kind::Network);
    EXPECT_FALSE(client->currentUser());
}

} // namespace

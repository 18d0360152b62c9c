/*
 * Checks the email and password accounts of LocalAuthClient: sign-up, sign-in, sign-out, the
 * stored session and the rules for emails and passwords. Each test works on a new database in a
 * temporary directory, and reopen() replaces client and database to show what was really stored.
 * Signal spies and the state stream show when a change is reported, and thrownBy() turns an
 * expected error into a value. The two parameterized suites reuse the fixture, so each bad
 * password or email meets a new, empty store.
 */
#include "auth/local_auth_client.h"
#include "store/sqlite_database.h"
#include "support/test_support.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmo;

namespace {

// The code of the PlatformError a task throws ("" when it throws none).
template<typename T>
PlatformError thrownBy(QCoro::Task<T> task)
{
    // Runs the task to its end and returns the whole error. When nothing is thrown, the test is
    // marked as failed and an Internal error is returned, so the caller's checks can still run.
    // The task is moved because a QCoro task cannot be copied.
    try {
        test::runTask(std::move(task));
    } catch (const PlatformError &e) {
        return e;
    }
    ADD_FAILURE() << "no PlatformError thrown";
    return PlatformError(PlatformError::Kind::Internal, QString());
}

class LocalAuthClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        reopen();
    }

    // Closes the client and the database and opens both again, as a restart does.
    void reopen()
    {
        // Both pointers are let go before anything is opened. With the assignments alone, the
        // right side would run first and the new database would open while the old one still
        // existed. The order also drops the client before the database it was opened with.
        client.reset();
        m_database.reset();
        m_database = test::runTask(SqliteDatabase::open(m_dir.filePath(QStringLiteral("velmo.db"))));
        client = test::runTask(LocalAuthClient::open(m_database));
    }

    std::shared_ptr<LocalAuthClient> client;

private:
    QTemporaryDir m_dir;
    std::shared_ptr<SqliteDatabase> m_database;
};

TEST_F(LocalAuthClientTest, CreatedAccountIsSignedInAndStaysSoAcrossReopening)
{
    EXPECT_FALSE(client->currentUser());
    // The spy watches this one client object. After reopen() there is another object, so the count
    // is read before that.
    QSignalSpy changes(client.get(), &AuthClient::authStateChanged);

    const AuthUser created = test::runTask(client->createAccount(QStringLiteral(" Ada@Example.com "),
                                                                 QStringLiteral("secret")));
    EXPECT_EQ(created.uid.size(), 20);
    // The spaces around the address are removed but its letter case is kept, although lookups
    // ignore case.
    EXPECT_EQ(created.email, QStringLiteral("Ada@Example.com"));
    EXPECT_TRUE(created.displayName.isNull());
    EXPECT_TRUE(created.photoUrl.isNull());
    EXPECT_EQ(client->currentUser(), AuthState(created));
    EXPECT_EQ(changes.count(), 1);

    reopen();
    // No sign-in happens after reopening, so the session must have come from the database.
    EXPECT_EQ(client->currentUser(), AuthState(created));
}

TEST_F(LocalAuthClientTest, SignOutClearsTheSessionAndReportsTheChange)
{
    const AuthUser created = test::runTask(client->createAccount(QStringLiteral("ada@example.com"),
                                                                 QStringLiteral("secret")));
    // Set up after the sign-up, so that the one change counted below is the sign-out.
    QSignalSpy changes(client.get(), &AuthClient::authStateChanged);

    test::runTask(client->signOut());
    EXPECT_FALSE(client->currentUser());
    EXPECT_EQ(changes.count(), 1);

    reopen();
    // The sign-out must be stored as well, or the old session would come back here.
    EXPECT_FALSE(client->currentUser());

    // The account itself remains: signing in again gives the same uid, in any letter case.
    QSignalSpy again(client.get(), &AuthClient::authStateChanged);
    // A new spy is needed above because reopen() replaced the client that the first one watched.
    const AuthUser back = test::runTask(client->signInWithEmail(QStringLiteral("ADA@example.COM"),
                                                                QStringLiteral("secret")));
    EXPECT_EQ(back.uid, created.uid);
    EXPECT_EQ(client->currentUser(), AuthState(created));
    EXPECT_EQ(again.count(), 1);
}

TEST_F(LocalAuthClientTest, StateStreamGivesThePresentStateFirstThenEveryChange)
{
    QObject context;
    std::vector<AuthState> seen;
    // The callback writes into a local vector, which must live as long as changes can arrive.
    client->watchAuthState(&context, [&seen](const AuthState &state) { seen.push_back(state); });
    EXPECT_TRUE(seen.empty()) << "the first value arrives from the event loop";
    ASSERT_TRUE(test::waitUntil([&] { return seen.size() == 1; }));
    // The first state is signed out, as no account exists yet.
    EXPECT_FALSE(seen.at(0));

    const AuthUser user = test::runTask(client->createAccount(QStringLiteral("grace@example.com"),
                                                              QStringLiteral("hopper1")));
    test::runTask(client->signOut());
    // Three entries in order: signed out at the start, signed in by the sign-up, signed out again.
    // There is no further wait, so both changes must have arrived by the time the tasks are done.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen.at(1), AuthState(user));
    EXPECT_FALSE(seen.at(2));
}

TEST_F(LocalAuthClientTest, WrongPasswordAndUnknownEmailAreRefusedAlike)
{
    test::runTask(client->createAccount(QStringLiteral("ada@example.com"), QStringLiteral("secret")));
    test::runTask(client->signOut());
    QSignalSpy changes(client.get(), &AuthClient::authStateChanged);

    // "Secret" differs from the stored "secret" in one capital, so passwords are compared with
    // their case, unlike emails.
    const PlatformError wrongPassword = thrownBy(
        client->signInWithEmail(QStringLiteral("ada@example.com"), QStringLiteral("Secret")));
    const PlatformError unknownEmail = thrownBy(
        client->signInWithEmail(QStringLiteral("nobody@example.com"), QStringLiteral("secret")));

    for (const PlatformError &e : {wrongPassword, unknownEmail}) {
        EXPECT_EQ(e.kind(), PlatformError::Kind::Authentication);
        EXPECT_EQ(e.code(), PlatformError::WrongCredentials);
    }
    // With equal messages, the answer does not tell whether an email has an account.
    EXPECT_EQ(wrongPassword.message(), unknownEmail.message());
    EXPECT_FALSE(client->currentUser());
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(LocalAuthClientTest, AnEmailInAnotherLetterCaseIsTaken)
{
    const AuthUser first = test::runTask(client->createAccount(QStringLiteral("ada@example.com"),
                                                               QStringLiteral("secret")));
    const PlatformError e = thrownBy(client->createAccount(QStringLiteral("  ADA@Example.Com"),
                                                           QStringLiteral("another1")));
    EXPECT_EQ(e.kind(), PlatformError::Kind::Authentication);
    EXPECT_EQ(e.code(), PlatformError::EmailInUse);
    // A refused sign-up leaves the earlier session as it was.
    EXPECT_EQ(client->currentUser(), AuthState(first));
}

class WeakPasswordTest : public LocalAuthClientTest, public ::testing::WithParamInterface<const char16_t *> {};

TEST_P(WeakPasswordTest, IsRefused)
{
    // The address is valid, so the password alone causes the refusal. The case with three emoji
    // and "ab" has five characters but eight UTF-16 units, so a check on QString::size() would
    // wrongly let it pass.
    const PlatformError e = thrownBy(
        client->createAccount(QStringLiteral("ada@example.com"), QString::fromUtf16(GetParam())));
    EXPECT_EQ(e.kind(), PlatformError::Kind::Authentication);
    EXPECT_EQ(e.code(), PlatformError::WeakPassword);
    EXPECT_FALSE(client->currentUser());
}

// Five characters, counted as characters: "äöüß€" is 13 bytes of UTF-8 but still too short.
INSTANTIATE_TEST_SUITE_P(LocalAuthClient, WeakPasswordTest,
                         ::testing::Values(u"", u"a", u"12345", u"äöüß€", u"\U0001F600\U0001F600\U0001F600ab"));

class InvalidEmailTest : public LocalAuthClientTest, public ::testing::WithParamInterface<const char16_t *> {};

TEST_P(InvalidEmailTest, IsRefusedBySignUpAndSignIn)
{
    const QString email = QString::fromUtf16(GetParam());
    // The public check and the two operations below must agree on what an address is.
    EXPECT_FALSE(LocalAuthClient::isValidEmail(email));
    // Sign-in reports InvalidEmail and not WrongCredentials, so the shape is judged before any
    // account lookup can decide the answer.
    for (PlatformError e : {thrownBy(client->createAccount(email, QStringLiteral("secret"))),
                            thrownBy(client->signInWithEmail(email, QStringLiteral("secret")))}) {
        EXPECT_EQ(e.kind(), PlatformError::Kind::Authentication);
        EXPECT_EQ(e.code(), PlatformError::InvalidEmail);
    }
    EXPECT_FALSE(client->currentUser());
}

// The cases cover blank text, a missing or repeated "@", an empty part on either side, a domain
// without a dot, empty domain labels, and white space inside the address, which trimming the ends
// cannot remove.
INSTANTIATE_TEST_SUITE_P(LocalAuthClient, InvalidEmailTest,
                         ::testing::Values(u"", u"   ", u"plainaddress", u"@example.com", u"ada@", u"ada@example",
                                           u"ada@@example.com", u"ada@bob@example.com", u"ada lovelace@example.com",
                                           u"ada@example..com", u"ada@.example.com", u"ada@example.com.",
                                           u"ada\n@example.com", u"ada@exa\tmple.com"));

TEST(LocalAuthClientEmail, AcceptsOrdinaryShapes)
{
    // Guards against rules that are too strict: dots and "+" before the "@", one-letter parts,
    // letters outside ASCII and an apostrophe must all pass.
    for (const char16_t *email : {u"ada@example.com", u"ada.lovelace+velmo@mail.example.co.uk", u"a@b.c",
                                  u"josé@exämple.de", u"o'brien@example.ie"})
        EXPECT_TRUE(LocalAuthClient::isValidEmail(QString::fromUtf16(email))) << QString::fromUtf16(email).toStdString();
}

} // namespace

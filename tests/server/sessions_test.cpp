/*
 * Tests which session tokens the server accepts, how a desktop finds out that its session has
 * ended, and what a purge deletes. The first two suites run against the shared server process and
 * end sessions by changing rows in the database, so no test has to wait for time to pass. The
 * purge test instead calls the account service inside the test process, on a service object of its
 * own. Since carol's account and desktop are shared within a suite, each test must leave her
 * fixture session usable.
 */
#include "in_process_accounts.h"
#include "team_fixture.h"

#include "api_error.h"

#include <QSignalSpy>

#include "net/api_client.h"
#include "values/platform_error.h"

#include <httplib.h>
#include <sodium.h>

using namespace velmo;

namespace {

// The first three kinds never belonged to a session; the last three start as a real sign-in.
enum class Token { Missing, Forged, Malformed, Expired, Revoked, Live };

struct SessionCase {
    const char *name;
    Token token;
    bool accepted;
};

// GoogleTest finds this by argument lookup and prints the case's name in messages instead of its
// raw bytes.
void PrintTo(const SessionCase &c, std::ostream *os) { *os << c.name; }

class Sessions : public test::TeamFixture, public ::testing::WithParamInterface<SessionCase> {
protected:
    // A session of its own for "carol", in the state the case wants.
    QString tokenFor(Token kind)
    {
        if (kind == Token::Missing)
            return {};
        // Well-formed hex of the right length, so it can only be refused because no session has
        // it.
        if (kind == Token::Forged)
            return QString(64, QLatin1Char('a'));
        if (kind == Token::Malformed)
            return QString(64, QLatin1Char('z')); // the length of a token, not hex
        // A separate desktop gets a session of its own, which leaves the fixture's signed-in
        // desktops out of it.
        test::RemoteDesktop fresh(server().url());
        test::runTask(fresh.auth->signInWithEmail(QStringLiteral("carol@example.com"), test::kSeededPassword));
        // Read before the sign-out below, so that the revoked case still has a token to present.
        const QString token = fresh.api->sessionToken();
        // Only carol's newest session is expired. An update by uid alone would also end the
        // session of the fixture's desktop, which later cases need.
        if (kind == Token::Expired)
            database().exec(QStringLiteral("UPDATE sessions SET expires_at = now() - interval '1 second' "
                                           "WHERE created_at = (SELECT max(created_at) FROM sessions WHERE uid = 'carol')"));
        if (kind == Token::Revoked)
            test::runTask(fresh.auth->signOut());
        return token;
    }
};

TEST_P(Sessions, OnlyALiveSessionIsAccepted)
{
    const SessionCase c = GetParam();
    const QString token = tokenFor(c.token);
    // A bare HTTP client shows the server's own status code, with no desktop code in between.
    httplib::Client client(server().url().toString().toStdString());
    httplib::Headers headers;
    if (!token.isEmpty())
        headers.emplace("Authorization", "Bearer " + token.toStdString());
    const auto answer = client.Get("/v1/auth/session", headers);
    // Fatal on failure, because the lines below dereference the answer, which is empty when the
    // connection failed.
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, c.accepted ? 200 : 401) << answer->body;

    // The desktop sees the same as an authentication error, and nothing is written.
    const QString countCarolsTasks = QStringLiteral("SELECT count(*)::text FROM documents WHERE owner = 'carol' AND id = 'x'");
    // The token is put straight into the API client, so the write is tried without any sign-in.
    // The fixture empties the documents table before each test, which makes the expected counts
    // exactly 1 or 0.
    test::RemoteDesktop desktop(server().url());
    desktop.api->setSessionToken(token);
    const DocumentPath target = projectOf("carol").collection(QStringLiteral("tasks")).document(QStringLiteral("x"));
    // Both branches check the expectation: a write that goes through must belong to an accepted
    // case, and one that throws to a refused case. A wrong outcome therefore fails either way.
    try {
        test::runTask(desktop.store->replace(target, {{QStringLiteral("a"), qint64(1)}}));
        EXPECT_TRUE(c.accepted);
        EXPECT_EQ(database().value(countCarolsTasks), QStringLiteral("1"));
    } catch (const PlatformError &e) {
        EXPECT_FALSE(c.accepted) << e.what();
        EXPECT_EQ(e.kind(), PlatformError::Kind::Authentication);
        EXPECT_EQ(database().value(countCarolsTasks), QStringLiteral("0"));
    }
}

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Server, Sessions,
                         ::testing::Values(SessionCase{"Missing", Token::Missing, false},
                                           SessionCase{"Forged", Token::Forged, false},
                                           SessionCase{"Malformed", Token::Malformed, false},
                                           SessionCase{"Expired", Token::Expired, false},
                                           SessionCase{"RevokedBySignOut", Token::Revoked, false},
                                           SessionCase{"Live", Token::Live, true}),
                         [](const ::testing::TestParamInfo<SessionCase> &info) { return std::string(info.param.name); });

class SessionEnd : public test::TeamFixture {};

// A session that ends on the server signs the desktop out by itself.
TEST_F(SessionEnd, ExpiredSessionSignsTheDesktopOut)
{
    test::RemoteDesktop fresh(server().url());
    test::runTask(fresh.auth->signInWithEmail(QStringLiteral("carol@example.com"), test::kSeededPassword));
    ASSERT_TRUE(fresh.auth->currentUser());
    // The spy has to exist before the read below, which is what brings the signal about.
    QSignalSpy ended(fresh.auth.get(), &AuthClient::sessionEnded);
    // This ends all of carol's sessions, including the one the fixture's desktop holds.
    database().exec(QStringLiteral("UPDATE sessions SET expires_at = now() - interval '1 second' WHERE uid = 'carol'"));
    // Nothing has told the desktop yet; it learns of the end from the refusal of this request.
    EXPECT_THROW(test::runTask(fresh.store->read(paths::user(QStringLiteral("carol")))), PlatformError);
    EXPECT_FALSE(fresh.auth->currentUser());
    // Fatal on failure, since first() below needs a recorded signal.
    ASSERT_EQ(ended.count(), 1);
    EXPECT_EQ(ended.first().first().toString(), RemoteAuthClient::kSessionEnded);
    EXPECT_FALSE(fresh.api->hasSession());
    // Carol's other desktop (the fixture's) was signed in before: its session ended too.
    EXPECT_THROW(test::runTask(desktop("carol").store->read(paths::user(QStringLiteral("carol")))), PlatformError);
    // The fixture's desktops live as long as the suite and SetUp writes through carol's, so she is
    // signed in again.
    test::runTask(desktop("carol").auth->signInWithEmail(QStringLiteral("carol@example.com"), test::kSeededPassword));
}

// What a session's row is found by: the hash of its token.
QString tokenHashLiteral(const QString &token)
{
    // The hash covers the decoded bytes, not the hex text: 64 digits become 32 bytes. No key is
    // used, and the result is written in PostgreSQL's hex form for bytea.
    const QByteArray raw = QByteArray::fromHex(token.toLatin1());
    QByteArray hash(crypto_generichash_BYTES, Qt::Uninitialized);
    crypto_generichash(reinterpret_cast<unsigned char *>(hash.data()), std::size_t(hash.size()),
                       reinterpret_cast<const unsigned char *>(raw.constData()), std::size_t(raw.size()), nullptr, 0);
    return QStringLiteral("'\\x%1'::bytea").arg(QString::fromLatin1(hash.toHex()));
}

// Purging deletes the rows of ended sessions and of attempt counts nobody has
// added to for a day; live sessions and recent counts stay, and an ended
// session is refused as before.
TEST(SessionPurge, EndedSessionsAndQuietCountsGoTheRestStays)
{
    VELMO_REQUIRE_POSTGRES();
    test::InProcessAccounts service;
    server::AccountService &accounts = *service.accounts;
    const QString email = QStringLiteral("eva@example.com");
    // Each call comes from a different address, so every one leaves its own row to look for after
    // the purge.
    const QString live = accounts.signUp(email, test::kSeededPassword, QStringLiteral("192.0.2.1")).token;
    const QString expired = accounts.signIn(email, test::kSeededPassword, QStringLiteral("192.0.2.2")).token;
    const QString signedOut = accounts.signIn(email, test::kSeededPassword, QStringLiteral("192.0.2.3")).token;
    accounts.signOut(signedOut);
    service.database.exec(QStringLiteral("UPDATE sessions SET expires_at = now() - interval '1 second' WHERE token_hash = %1")
                              .arg(tokenHashLiteral(expired)));
    // This one failed guess is counted under two subjects, its address and the account name it
    // tried; both are aged below.
    EXPECT_THROW(accounts.signIn(QStringLiteral("nobody@example.com"), QStringLiteral("wrong1"), QStringLiteral("192.0.2.9")),
                 server::ApiError);
    // Quiet for a day: the guess from 192.0.2.9.
    service.database.exec(QStringLiteral("UPDATE attempt_throttle SET last_attempt_at = now() - interval '25 hours', "
                                         "next_allowed_at = now() - interval '25 hours' "
                                         "WHERE subject IN ('address:192.0.2.9', 'account:nobody@example.com')"));

    accounts.purgeExpired();

    // What remains is eva's sign-up and her two sign-ins, counted by address. The two aged rows
    // are gone, and the ORDER BY keeps the joined text the same from run to run.
    EXPECT_EQ(service.database.value(QStringLiteral("SELECT string_agg(subject, ' ' ORDER BY subject) FROM attempt_throttle")),
              QStringLiteral("address:192.0.2.2 address:192.0.2.3 sign-up:192.0.2.1"));
    // Three sessions were made; the expired and the signed-out one have no row left.
    EXPECT_EQ(service.database.value(QStringLiteral("SELECT count(*)::text FROM sessions")), QStringLiteral("1"));
    EXPECT_NO_THROW(accounts.authenticate(live));
    for (const QString &ended : {expired, signedOut})
        EXPECT_THROW(accounts.authenticate(ended), server::ApiError);
}

} // namespace

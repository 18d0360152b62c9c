// The hub's own cost of an open stream, and its places: measured in the
// process, with a real hub over a real database.

#include "account_service.h"
#include "hashing_gate.h"
#include "api_error.h"
#include "event_hub.h"
#include "pg_pool.h"
#include "schema.h"
#include "server_harness.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdio>

using namespace velmo;
using namespace velmo::server;

namespace {

// Ids of the lengths the server and the desktop make them.
QString uidOf(int user)
{
    return QStringLiteral("u%1").arg(user, 27, 10, QLatin1Char('0'));
}

QString tokenOf(int user, int stream)
{
    // Two zero-padded hex fields of 32 digits give 64 characters, distinct for each pair of user
    // and stream.
    return QStringLiteral("%1%2").arg(user, 32, 16, QLatin1Char('0')).arg(stream, 32, 16, QLatin1Char('0'));
}

const QString kClient = QStringLiteral("0f8e4c2a-77d1-4b6e-9a55-3c2d1e0b9f41");

// Turns a refusal into its status, with 200 standing for a call that threw nothing; an exception
// of another type escapes and fails the test.
int statusOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const ApiError &error) {
        return error.status();
    }
    return 200;
}

TEST(EventHubStreams, AnIdleStreamCostsTheHubLittleAndEndingOneFreesItsPlaceAtOnce)
{
    VELMO_REQUIRE_POSTGRES();
    test::TestDatabase database;
    const std::string conninfo = database.connectionString().toStdString();
    PgPool pool(conninfo, 2);
    migrate(pool);
    HashingGate hashing;
    AccountService accounts(pool, hashing, AccountService::Settings());
    EventHub::Settings settings;
    constexpr int kUsers = 500;
    // The total is set to exactly 500 full accounts, so the loop below reaches both limits
    // together without a refusal.
    const int perUser = settings.maxStreamsPerUser;
    settings.maxStreams = kUsers * perUser;
    EventHub hub(conninfo, pool, accounts, settings);
    hub.start();

    std::vector<std::shared_ptr<EventStream>> streams;
    // Reserved before the first heap reading, so the vector's own growth isn't counted as the
    // hub's cost.
    streams.reserve(std::size_t(kUsers * perUser));
    const std::size_t before = mallinfo2().uordblks;
    for (int user = 0; user < kUsers; ++user) {
        for (int i = 0; i < perUser; ++i)
            streams.push_back(hub.subscribe(uidOf(user), tokenOf(user, i), kClient, std::nullopt));
    }
    const std::size_t after = mallinfo2().uordblks;
    const double perStream = double(after - before) / double(streams.size());
    std::printf("%zu idle streams hold %.1f KiB in the hub: %.0f bytes each\n", streams.size(),
                double(after - before) / 1024, perStream);
    EXPECT_LT(perStream, 2048) << "an idle stream should cost the hub well under the connection's own buffers";
    EXPECT_EQ(hub.streamCount(), kUsers * perUser);

    // Full: nobody gets another, until one ends.
    const QString someone = uidOf(kUsers);
    // This user holds no stream yet, so only the total limit can refuse, hence 503 and not 429.
    EXPECT_EQ(statusOf([&] { hub.subscribe(someone, tokenOf(kUsers, 0), kClient, std::nullopt); }), 503);
    hub.unsubscribe(streams.back()); // the last user's
    // Dropped here as well, or the closing loop would unsubscribe the same stream twice.
    streams.pop_back();
    // A free place, but user 0 holds all an account may.
    EXPECT_EQ(statusOf([&] { hub.subscribe(uidOf(0), tokenOf(0, perUser), kClient, std::nullopt); }), 429);
    // Takes the one free place and keeps the stream in the vector, so the closing loop ends it
    // too.
    EXPECT_EQ(statusOf([&] { streams.push_back(hub.subscribe(someone, tokenOf(kUsers, 0), kClient, std::nullopt)); }),
              200);
    // User 499 is now one below the account limit, so this 503 shows the hub is full again.
    EXPECT_EQ(statusOf([&] { hub.subscribe(uidOf(kUsers - 1), tokenOf(kUsers - 1, 0), kClient, std::nullopt); }), 503);

    for (const auto &stream : streams)
        hub.unsubscribe(stream);
    // Every stream still held has been ended by now, so a count above zero would mean a place was
    // not given back.
    EXPECT_EQ(hub.streamCount(), 0);
    hub.stop();
}

} // namespace

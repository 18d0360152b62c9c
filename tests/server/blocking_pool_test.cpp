#include "http/blocking_pool.h"

#include "api_error.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace velmo::server;
using namespace velmo::server::http;

namespace {

// Runs the context's ready handlers until pred() holds.
template<typename Pred>
void pollUntil(asio::io_context &context, Pred pred)
{
    while (!pred()) {
        context.poll();
        context.restart();
        std::this_thread::yield();
    }
}

struct Outcome {
    int value = 0;
    int status = 0; // an ApiError's status
    std::string error;
    std::thread::id resumedOn;
};

asio::awaitable<void> runOne(BlockingPool &pool, std::function<int()> fn, Outcome &outcome)
{
    try {
        outcome.value = co_await pool.run(fn);
    } catch (const ApiError &error) {
        outcome.status = error.status();
    } catch (const std::exception &error) {
        outcome.error = error.what();
    }
    outcome.resumedOn = std::this_thread::get_id();
}

// With its thread busy and its queue full, the pool refuses more work at once
// (503) instead of letting it wait; what it took finishes, and each coroutine
// resumes on its own thread with the result or the exception.
TEST(BlockingPool, RefusesWorkBeyondItsQueueAtOnceAndFinishesWhatItTook)
{
    BlockingPool pool(1, 2);
    asio::io_context context;
    std::promise<void> open;
    const std::shared_future<void> gate = open.get_future().share();
    std::atomic<bool> started{false};
    std::vector<Outcome> outcomes(5);

    asio::co_spawn(context, runOne(pool, [&] { started = true; gate.wait(); return 1; }, outcomes[0]), asio::detached);
    pollUntil(context, [&] { return started.load(); });
    asio::co_spawn(context, runOne(pool, [&] { return 2; }, outcomes[1]), asio::detached);
    asio::co_spawn(context, runOne(pool, [&]() -> int { throw std::runtime_error("broken"); }, outcomes[2]),
                   asio::detached);
    asio::co_spawn(context, runOne(pool, [&] { return 4; }, outcomes[3]), asio::detached);
    pollUntil(context, [&] { return outcomes[3].status != 0; });
    EXPECT_EQ(outcomes[3].status, 503);
    EXPECT_EQ(outcomes[0].value, 0) << "the first is still running";

    open.set_value();
    pollUntil(context, [&] { return outcomes[0].value != 0 && outcomes[1].value != 0 && !outcomes[2].error.empty(); });
    EXPECT_EQ(outcomes[0].value, 1);
    EXPECT_EQ(outcomes[1].value, 2);
    EXPECT_EQ(outcomes[2].error, "broken");
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(outcomes[std::size_t(i)].resumedOn, std::this_thread::get_id());

    // Room again once the queue drained.
    asio::co_spawn(context, runOne(pool, [&] { return 5; }, outcomes[4]), asio::detached);
    pollUntil(context, [&] { return outcomes[4].value != 0 || outcomes[4].status != 0; });
    EXPECT_EQ(outcomes[4].value, 5);
}

// Releases run even past the queue's bound, and still after the pool stopped.
TEST(BlockingPool, ReleasesRunPastTheBoundAndAfterStop)
{
    BlockingPool pool(1, 1);
    std::promise<void> open;
    const std::shared_future<void> gate = open.get_future().share();
    std::atomic<int> released{0};
    pool.release([gate] { gate.wait(); });
    for (int i = 0; i < 5; ++i)
        pool.release([&released] { ++released; });
    open.set_value();
    pool.stop();
    EXPECT_EQ(released.load(), 5);
    pool.release([&released] { ++released; });
    EXPECT_EQ(released.load(), 6);
}

} // namespace

#pragma once

#include "asio.h"

#include <boost/asio/async_result.hpp>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

namespace velmo::server::http {

// A fixed number of threads for work that may block (everything that talks to
// PostgreSQL, password hashing), so that the I/O threads never wait. A coroutine
// hands a function over and resumes on its own executor with the result; the
// queue of waiting work is bounded, and work beyond it is refused at once with
// ApiError(503) rather than queued for minutes.
class BlockingPool {
public:
    BlockingPool(int threads, int maxQueued);
    ~BlockingPool();
    BlockingPool(const BlockingPool &) = delete;
    BlockingPool &operator=(const BlockingPool &) = delete;

    // Runs fn() on a pool thread; the awaiting coroutine gets its result or its
    // exception. fn may refer to the coroutine's locals: they live until it resumes.
    template<typename Fn>
    asio::awaitable<std::invoke_result_t<Fn &>> run(Fn fn);

    // Runs fn on a pool thread, past the queue's bound, without anyone waiting:
    // for releasing what a finished request held (an upload's writer, say). After
    // stop() it runs on the calling thread.
    void release(std::function<void()> fn);

    // Lets running work finish, drops what waits, and ends the threads.
    void stop();

    // Work waiting and running now.
    int busy();

private:
    // false when the queue is full (or the pool stopped).
    bool tryEnqueue(std::function<void()> job);
    void work();
    [[noreturn]] static void refuse();

    const int m_maxQueued;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    struct Job {
        std::function<void()> fn;
        bool release = false; // runs even when the pool stops
    };
    std::deque<Job> m_jobs;
    std::vector<std::thread> m_threads;
    int m_running = 0;
    bool m_stopped = false;
};

template<typename Fn>
asio::awaitable<std::invoke_result_t<Fn &>> BlockingPool::run(Fn fn)
{
    using Result = std::invoke_result_t<Fn &>;
    using Slot = std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>>;
    Slot result{};
    const auto initiate = [this, &fn, &result](auto handler) {
        using Handler = decltype(handler);
        auto shared = std::make_shared<Handler>(std::move(handler));
        const auto complete = [shared](std::exception_ptr failure) {
            const auto executor = asio::get_associated_executor(*shared);
            asio::post(executor, [shared, failure] { std::move (*shared)(failure); });
        };
        const bool queued = tryEnqueue([&fn, &result, complete] {
            std::exception_ptr failure;
            try {
                if constexpr (std::is_void_v<Result>) {
                    fn();
                    result = true;
                } else {
                    result.emplace(fn());
                }
            } catch (...) {
                failure = std::current_exception();
            }
            complete(failure);
        });
        if (!queued) {
            std::exception_ptr refused;
            try {
                refuse();
            } catch (...) {
                refused = std::current_exception();
            }
            complete(refused);
        }
    };
    co_await asio::async_initiate<const asio::use_awaitable_t<> &, void(std::exception_ptr)>(initiate,
                                                                                          asio::use_awaitable);
    if constexpr (!std::is_void_v<Result>)
        co_return std::move(*result);
}

} // namespace velmo::server::http

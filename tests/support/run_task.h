#pragma once

#include <QCoroTask>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace velmo {

// Give runTask this to wait as long as the coroutine takes (benchmarks).
inline constexpr int kWithoutTimeout = -1;

namespace detail {

template<typename T>
struct RunState {
    using Value = std::conditional_t<std::is_void_v<T>, bool, T>;
    std::optional<Value> result;
    std::exception_ptr error;
    bool done = false;
    QPointer<QEventLoop> loop;
};

// Owns its state with the runner: when the runner has given up and its loop is
// gone, finishing later touches nothing of the runner's stack.
template<typename T>
QCoro::Task<> runAndSignal(QCoro::Task<T> task, std::shared_ptr<RunState<T>> state)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            state->result.emplace(true);
        } else {
            state->result.emplace(co_await std::move(task));
        }
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
    if (state->loop)
        state->loop->quit();
}

} // namespace detail

// The one coroutine runner of the tests and the benchmarks: runs a coroutine to
// its end inside a fresh event loop and gives its result, rethrowing what it
// threw. Throws std::runtime_error when the coroutine has not ended within
// timeoutMs (kWithoutTimeout waits for ever).
template<typename T>
T runTask(QCoro::Task<T> task, int timeoutMs = 20000)
{
    auto state = std::make_shared<detail::RunState<T>>();
    QEventLoop loop;
    state->loop = &loop;
    auto running = detail::runAndSignal(std::move(task), state);
    if (!state->done) {
        if (timeoutMs >= 0)
            QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!state->done)
        throw std::runtime_error("coroutine timed out");
    if (state->error)
        std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*state->result);
}

} // namespace velmo

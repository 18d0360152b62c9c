#pragma once

#include <QCoroTask>
#include <QEventLoop>

#include <exception>
#include <optional>
#include <utility>

namespace velmo::bench {

// Runs a coroutine to its end inside an event loop; rethrows what it threw.
template<typename T>
T wait(QCoro::Task<T> task)
{
    QEventLoop loop;
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    auto wrapper = [](QCoro::Task<T> t, std::optional<T> &out, std::exception_ptr &err, bool &flag,
                      QEventLoop &l) -> QCoro::Task<> {
        try {
            out.emplace(co_await std::move(t));
        } catch (...) {
            err = std::current_exception();
        }
        flag = true;
        l.quit();
    };
    auto running = wrapper(std::move(task), result, error, done, loop);
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

inline QCoro::Task<bool> finish(QCoro::Task<> task)
{
    co_await task;
    co_return true;
}

inline void waitVoid(QCoro::Task<> task)
{
    wait(finish(std::move(task)));
}

} // namespace velmo::bench

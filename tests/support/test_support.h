#pragma once

#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <exception>
#include <optional>
#include <utility>

namespace velmo::test {

// Runs a coroutine to completion inside a fresh event loop, failing the test if
// it takes longer than timeoutMs. Exceptions thrown by the coroutine are rethrown.
template<typename T>
T runTask(QCoro::Task<T> task, int timeoutMs = 20000)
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
    if (!done) {
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!done)
        throw std::runtime_error("coroutine timed out");
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

void runTask(QCoro::Task<> task, int timeoutMs = 20000);

// Spins the event loop until pred() holds or timeoutMs passes; returns pred().
template<typename Pred>
bool waitUntil(Pred pred, int timeoutMs = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!pred() && t.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return pred();
}

} // namespace velmo::test

/*
 * Runs a coroutine without a result inside a local event loop, rethrows what it threw, and throws
 * std::runtime_error when it has not ended within timeoutMs.
 */
#include "test_support.h"

namespace velmo::test {

void runTask(QCoro::Task<> task, int timeoutMs)
{
    QEventLoop loop;
    std::exception_ptr error;
    bool done = false;
    auto wrapper = [](QCoro::Task<> t, std::exception_ptr &err, bool &flag, QEventLoop &l) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
            err = std::current_exception();
        }
        flag = true;
        l.quit();
    };
    auto running = wrapper(std::move(task), error, done, loop);
    // A coroutine that never suspends is done already, and its quit() came before exec(), where it
    // has no effect; entering the loop would then wait out the whole timeout.
    if (!done) {
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!done)
        throw std::runtime_error("coroutine timed out");
    if (error)
        std::rethrow_exception(error);
}

} // namespace velmo::test

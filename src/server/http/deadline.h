#pragma once

#include "asio.h"

#include <functional>
#include <memory>

namespace velmo::server::http {

// A time limit on a connection's reads or writes: when it passes before it was
// moved or cancelled, the action given (closing the socket, which ends every
// pending operation on it) runs on the connection's executor.
class Deadline {
public:
    Deadline(const asio::any_io_executor &executor, std::function<void()> onExpiry);
    ~Deadline();
    Deadline(const Deadline &) = delete;
    Deadline &operator=(const Deadline &) = delete;

    void expiresAfter(Clock::duration duration) { expiresAt(Clock::now() + duration); }
    void expiresAt(Clock::time_point when);
    void cancel();
    // Whether the limit passed (and the action ran).
    bool expired() const { return m_state->expired; }

private:
    struct State {
        explicit State(const asio::any_io_executor &executor) : timer(executor) {}
        asio::steady_timer timer;
        std::function<void()> onExpiry;
        unsigned generation = 0;
        bool expired = false;
    };
    std::shared_ptr<State> m_state;
};

} // namespace velmo::server::http

/*
 * Runs an action on a timer unless the deadline is moved or cancelled first. Timer handlers share
 * ownership of the state, so one that runs after the Deadline is gone still finds valid memory.
 */
#include "deadline.h"

namespace velmo::server::http {

Deadline::Deadline(const asio::any_io_executor &executor, std::function<void()> onExpiry)
    : m_state(std::make_shared<State>(executor))
{
    m_state->onExpiry = std::move(onExpiry);
}

Deadline::~Deadline()
{
    // Handlers may outlive this object, and the action may refer to its owner, so it is removed
    // first.
    m_state->onExpiry = nullptr;
    cancel();
}

void Deadline::expiresAt(Clock::time_point when)
{
    const unsigned generation = ++m_state->generation;
    m_state->timer.expires_at(when);
    m_state->timer.async_wait([state = m_state, generation](const boost::system::error_code &error) {
        // Cancelling cannot recall a handler already queued with success. Its older generation
        // gives it away: armed as 1, cancelled to 2, it returns here.
        if (error || generation != state->generation || state->expired)
            return;
        state->expired = true;
        if (state->onExpiry)
            state->onExpiry();
    });
}

void Deadline::cancel()
{
    ++m_state->generation;
    m_state->timer.cancel();
}

} // namespace velmo::server::http

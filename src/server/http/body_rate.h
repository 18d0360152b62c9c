#pragma once

#include "asio.h"

#include <cstdint>

namespace velmo::server::http {

// The slowest a body may arrive: at least minBytes in every window, counted from
// the first read of the body. A peer that sends less is dropped when its window ends.
class BodyRate {
public:
    BodyRate(Clock::duration window, std::uint64_t minBytes)
        : m_window(window), m_minBytes(minBytes), m_windowEnd(Clock::now() + window)
    {
    }

    // When the current window ends.
    Clock::time_point deadline() const { return m_windowEnd; }
    void record(std::uint64_t bytes)
    {
        m_inWindow += bytes;
        if (m_inWindow >= m_minBytes) {
            m_inWindow = 0;
            m_windowEnd = Clock::now() + m_window;
        }
    }

private:
    const Clock::duration m_window;
    const std::uint64_t m_minBytes;
    Clock::time_point m_windowEnd;
    std::uint64_t m_inWindow = 0;
};

} // namespace velmo::server::http

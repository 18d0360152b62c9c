/*
 * Holds one connection's outgoing events between the threads that push them and the writer that
 * takes them. Events pushed before start() wait, then follow its first items; each change wakes
 * the writer after the lock is released.
 */
#include "event_stream.h"

namespace velmo::server {

void EventStream::push(qint64 seq, std::shared_ptr<const std::string> text)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_closed || (m_started && seq <= m_after))
            return;
        if (m_pending.size() >= kMaxPending) {
            m_closed = true; // too far behind: it resumes from the log
            m_pending.clear();
        } else {
            m_pending.push_back({seq, std::move(text)});
        }
    }
    wake();
}

void EventStream::start(std::vector<Item> first, qint64 after)
{
    {
        std::lock_guard lock(m_mutex);
        std::deque<Item> live;
        for (Item &item : m_pending) {
            // With after 50, a kept event 49 is dropped as already covered and 51 stays, behind
            // the first items.
            if (item.seq > after)
                live.push_back(std::move(item));
        }
        m_pending.assign(std::make_move_iterator(first.begin()), std::make_move_iterator(first.end()));
        for (Item &item : live)
            m_pending.push_back(std::move(item));
        m_after = after;
        m_started = true;
    }
    wake();
}

void EventStream::close()
{
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    wake();
}

void EventStream::setWaker(std::function<void()> wake)
{
    std::lock_guard lock(m_mutex);
    m_wake = std::move(wake);
}

void EventStream::wake()
{
    std::function<void()> wake;
    {
        std::lock_guard lock(m_mutex);
        wake = m_wake;
    }
    // Called on a copy without the mutex held, so the waker may itself call takeNow() without
    // deadlock.
    if (wake)
        wake();
}

EventStream::Batch EventStream::takeNow()
{
    std::lock_guard lock(m_mutex);
    Batch batch;
    batch.closed = m_closed;
    // Until start() the batch stays empty, so no live event can overtake the first items.
    if (m_closed || !m_started)
        return batch;
    batch.items.assign(std::make_move_iterator(m_pending.begin()), std::make_move_iterator(m_pending.end()));
    m_pending.clear();
    return batch;
}

} // namespace velmo::server

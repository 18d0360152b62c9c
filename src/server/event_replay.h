#pragma once

#include "change_log.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace velmo::server {

class EventStream;
class PgPool;

// Reads the changes resuming desktops missed from the log, one page (bounded by
// bytes) at a time, for the streams that ask for their next page: a stream asks
// again only once the writer has taken most of the last one, so a desktop that
// is a gigabyte behind costs the server a page or two, not the gigabyte.
// One thread of its own; each page is one short read on the pool.
class EventReplay {
public:
    EventReplay(PgPool &pool, changelog::PageBound page);
    ~EventReplay();
    EventReplay(const EventReplay &) = delete;
    EventReplay &operator=(const EventReplay &) = delete;

    void start();
    void stop();

    // Queues the stream for its next page; from any thread, without blocking.
    void want(std::weak_ptr<EventStream> stream);

private:
    void run();
    void readPage(EventStream &stream);

    PgPool &m_pool;
    const changelog::PageBound m_page;
    std::mutex m_mutex;
    std::condition_variable m_wanted;
    std::deque<std::weak_ptr<EventStream>> m_queue;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace velmo::server

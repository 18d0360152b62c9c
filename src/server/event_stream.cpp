#include "event_stream.h"

#include <QDebug>

#include <algorithm>

namespace velmo::server {

namespace {

std::size_t bytesOf(const std::vector<EventStream::Item> &items)
{
    std::size_t bytes = 0;
    for (const EventStream::Item &item : items)
        bytes += item.text->size();
    return bytes;
}

} // namespace

EventStream::EventStream(QString uid, QString token, ChangeOrigin reader, Limits limits)
    : m_uid(std::move(uid)), m_token(std::move(token)), m_reader(std::move(reader)), m_limits(limits)
{
}

template<typename Change>
void EventStream::changeAndWake(Change change)
{
    Callback waker;
    {
        std::lock_guard lock(m_mutex);
        if (!change())
            return;
        waker = m_waker;
    }
    wake(waker);
}

void EventStream::push(qint64 seq, std::shared_ptr<const std::string> text)
{
    changeAndWake([&] {
        if (m_closed || (m_started && seq <= m_replayThrough))
            return false;
        const std::size_t pending = m_replayedBytes + m_liveBytes;
        if (!m_live.empty() && pending + text->size() > m_limits.maxPendingBytes) {
            // Too far behind: the desktop resumes from the log when it reconnects.
            qInfo().noquote() << "event stream of" << m_uid << "closed: it fell" << pending << "bytes behind";
            m_closed = true;
            m_live = {};
            m_replayed = {};
            m_liveBytes = m_replayedBytes = 0;
            return true;
        }
        m_liveBytes += text->size();
        m_live.push_back({seq, std::move(text)});
        return m_started && !replaying(); // else it goes out after the replay
    });
}

void EventStream::start(Item first, qint64 replayAfter, qint64 replayThrough)
{
    changeAndWake([&] {
        std::erase_if(m_live, [replayThrough](const Item &item) { return item.seq <= replayThrough; });
        m_liveBytes = bytesOf(m_live);
        m_replayedBytes = first.text->size();
        m_replayed.push_back(std::move(first));
        m_replayedThrough = replayAfter;
        m_replayThrough = std::max(replayAfter, replayThrough);
        m_started = true;
        requestPageLocked();
        return true;
    });
}

void EventStream::close()
{
    changeAndWake([&] { return !std::exchange(m_closed, true); });
}

void EventStream::setReplayRequest(std::function<void()> request)
{
    std::lock_guard lock(m_mutex);
    m_replayRequest = std::move(request);
}

std::optional<EventStream::Replay> EventStream::replayWanted()
{
    std::lock_guard lock(m_mutex);
    if (m_closed || !m_started || !replaying())
        return std::nullopt;
    return Replay{m_replayedThrough, m_replayThrough};
}

void EventStream::addReplayed(std::vector<Item> page, qint64 readThrough)
{
    changeAndWake([&] {
        m_pageWanted = false;
        if (m_closed)
            return false;
        m_replayedThrough = std::clamp(readThrough, m_replayedThrough, m_replayThrough);
        m_replayedBytes += bytesOf(page);
        std::move(page.begin(), page.end(), std::back_inserter(m_replayed));
        requestPageLocked();
        return true;
    });
}

void EventStream::replayLost()
{
    changeAndWake([&] {
        m_pageWanted = false;
        if (m_closed)
            return false;
        Item reset{0, std::make_shared<const std::string>(sse::reset(m_replayThrough))};
        m_replayedBytes += reset.text->size();
        m_replayed.push_back(std::move(reset));
        m_replayedThrough = m_replayThrough;
        return true;
    });
}

void EventStream::setWaker(std::function<void()> wake)
{
    Callback waker = std::make_shared<const std::function<void()>>(std::move(wake));
    {
        std::lock_guard lock(m_mutex);
        m_waker = waker;
        if (!m_closed && !hasItems())
            return;
    }
    // Something was there before the writer listened.
    this->wake(waker);
}


bool EventStream::hasItems() const
{
    return m_started && (!m_replayed.empty() || (!replaying() && !m_live.empty()));
}

EventStream::Batch EventStream::takeNow()
{
    std::lock_guard lock(m_mutex);
    Batch batch;
    batch.closed = m_closed;
    if (!m_started)
        return batch;
    batch.items = std::exchange(m_replayed, {});
    m_replayedBytes = 0;
    if (!replaying()) {
        if (batch.items.empty()) {
            batch.items = std::exchange(m_live, {});
        } else {
            std::move(m_live.begin(), m_live.end(), std::back_inserter(batch.items));
            m_live.clear();
        }
        m_liveBytes = 0;
    } else if (m_closed) {
        m_live = {}; // cannot follow a replay that will not finish
        m_liveBytes = 0;
    }
    if (!m_closed)
        requestPageLocked();
    return batch;
}

void EventStream::requestPageLocked()
{
    if (m_closed || m_pageWanted || !replaying() || m_replayedBytes >= m_limits.replayLowWater || !m_replayRequest)
        return;
    m_pageWanted = true;
    m_replayRequest();
}

void EventStream::wake(const Callback &waker)
{
    if (waker && *waker)
        (*waker)();
}

} // namespace velmo::server

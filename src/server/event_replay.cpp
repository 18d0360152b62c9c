/*
 * One worker thread takes queued streams in order, reads a single page of missed changes for each
 * and hands it to the stream. want() only appends and wakes the worker, so database time is spent
 * on that thread alone. A failed read closes the stream concerned and the loop goes on with the
 * next.
 */
#include "event_replay.h"

#include "event_stream.h"
#include "pg_pool.h"

#include <QDebug>

namespace velmo::server {

EventReplay::EventReplay(PgPool &pool, changelog::PageBound page) : m_pool(pool), m_page(page) {}

EventReplay::~EventReplay()
{
    stop();
}

void EventReplay::start()
{
    m_thread = std::thread([this] { run(); });
}

void EventReplay::stop()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex, so the worker cannot miss it between testing its condition and
        // going to sleep. A page already being read is finished before join returns.
        m_stopping = true;
        m_queue.clear();
    }
    m_wanted.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void EventReplay::want(std::weak_ptr<EventStream> stream)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        m_queue.push_back(std::move(stream));
    }
    m_wanted.notify_one();
}

void EventReplay::run()
{
    while (true) {
        std::shared_ptr<EventStream> stream;
        {
            std::unique_lock lock(m_mutex);
            m_wanted.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_stopping)
                return;
            stream = m_queue.front().lock();
            m_queue.pop_front();
        }
        if (!stream)
            continue; // its connection ended meanwhile
        try {
            readPage(*stream);
        } catch (const std::exception &error) {
            // The desktop reconnects and resumes from what it got.
            qWarning().noquote() << "event replay:" << QString::fromUtf8(error.what()).trimmed();
            stream->close();
        }
    }
}

void EventReplay::readPage(EventStream &stream)
{
    const std::optional<EventStream::Replay> replay = stream.replayWanted();
    if (!replay)
        return;
    changelog::Page page;
    qint64 pruned = 0;
    m_pool.read([&](PgConnection &db) {
        page = changelog::readOwner(db, stream.uid(), replay->after, replay->through, m_page);
        // Read after the rows: pruning that took some of them shows here.
        pruned = changelog::prunedThrough(db);
    });
    // Equality is fine: with after 40 and pruned 40, row 41 is still there; pruned 41 means a row
    // may be missing.
    if (pruned > replay->after) {
        stream.replayLost();
        return;
    }
    std::vector<EventStream::Item> items;
    items.reserve(page.rows.size());
    for (ChangeEvent &row : page.rows) {
        const bool own = isOwnChange(row, stream.reader());
        items.push_back({row.seq, std::make_shared<const std::string>(sse::change(row, own))});
        row.document = QByteArray(); // only its text is kept
    }
    // A page cut short covers only up to its last row, say 70 of 90; a complete one covers all 90,
    // even without rows for this owner.
    const qint64 readThrough = page.more && !page.rows.empty() ? page.rows.back().seq : replay->through;
    stream.addReplayed(std::move(items), readThrough);
}

} // namespace velmo::server

#pragma once

#include <QString>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace velmo::server {

// What is waiting to be sent on one desktop's event stream. The dispatcher
// pushes; the thread serving the connection takes and writes. A desktop that
// does not read falls behind by at most kMaxPending events: beyond that its
// stream is closed, and it resumes from its last sequence number when it
// reconnects (the log still holds what it missed).
class EventStream {
public:
    static constexpr std::size_t kMaxPending = 10000;

    struct Item {
        qint64 seq = 0; // 0: not a numbered event (a comment)
        std::shared_ptr<const std::string> text;
    };

    EventStream(QString uid, QString token) : m_uid(std::move(uid)), m_token(std::move(token)) {}

    const QString &uid() const { return m_uid; }
    const QString &token() const { return m_token; }

    // A numbered event; dropped when it is not after the start point. Before
    // start() events are only kept.
    void push(qint64 seq, std::shared_ptr<const std::string> text);
    // What goes out first (the ready line, the missed events or a reset), and the
    // sequence number the stream continues after: kept events up to it go.
    void start(std::vector<Item> first, qint64 after);
    // Ends the stream: the serving thread stops writing.
    void close();

    struct Batch {
        std::vector<Item> items;
        bool closed = false;
    };
    // What is pending, or nothing once wait has passed (time for a keep-alive),
    // or closed.
    Batch take(std::chrono::milliseconds wait);

private:
    const QString m_uid;
    const QString m_token;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Item> m_pending;
    qint64 m_after = 0;
    bool m_started = false;
    bool m_closed = false;
};

} // namespace velmo::server

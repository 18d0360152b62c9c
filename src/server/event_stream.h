#pragma once

#include <QString>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace velmo::server {

// What is waiting to be sent on one desktop's event stream. The dispatcher
// pushes and wakes the connection's writer, which takes what is there and writes it. A desktop that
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
    // Ends the stream: the writer stops writing.
    void close();

    // Called from any thread whenever items were added or the stream closed; must not block or throw.
    void setWaker(std::function<void()> wake);

    struct Batch {
        std::vector<Item> items;
        bool closed = false;
    };
    // What is pending now, without waiting (closed once the stream was closed and everything taken).
    Batch takeNow();

private:
    const QString m_uid;
    const QString m_token;
    void wake();

    std::mutex m_mutex;
    std::function<void()> m_wake;
    std::deque<Item> m_pending;
    qint64 m_after = 0;
    bool m_started = false;
    bool m_closed = false;
};

} // namespace velmo::server

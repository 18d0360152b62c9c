#pragma once

#include "change_event.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace velmo::server {

// What is waiting to be sent on one desktop's event stream, bounded by bytes.
//
// It begins with one line (": ready <seq>" or a reset), then the changes a
// resuming desktop missed, read from the log a page at a time as the stream
// drains (the replay), then the live changes the dispatcher pushes. A stream
// whose pending bytes would pass maxPendingBytes has fallen too far behind: it is
// closed, and its desktop resumes from its last sequence number when it
// reconnects (the log still holds what it missed).
//
// The writer of the connection is told through the waker that there is
// something to take, and takes it without waiting (takeNow).
class EventStream {
public:
    struct Limits {
        // Pending bytes beyond which the stream is closed (one item always fits).
        std::size_t maxPendingBytes = 4 * 1024 * 1024;
        // The next page of the replay is read once less than this is pending from it.
        std::size_t replayLowWater = 1024 * 1024;
    };

    struct Item {
        qint64 seq = 0; // 0: not a numbered event (a comment)
        std::shared_ptr<const std::string> text;
    };

    struct Batch {
        std::vector<Item> items;
        bool closed = false;
    };

    // The part of the log still to be replayed: owner's rows with after < seq <= through.
    struct Replay {
        qint64 after = 0;
        qint64 through = 0;
    };

    // reader: the session (its key) and desktop id that opened the stream.
    EventStream(QString uid, QString token, ChangeOrigin reader, Limits limits);

    const QString &uid() const { return m_uid; }
    const QString &token() const { return m_token; }
    const ChangeOrigin &reader() const { return m_reader; }

    // A live event of the stream's tree. Before start() it is kept; after, it is
    // dropped when the replay covers it.
    void push(qint64 seq, std::shared_ptr<const std::string> text);
    // What goes out first, and the rows that come from the log before the live
    // events: (replayAfter, replayThrough]. Kept events up to replayThrough go.
    void start(Item first, qint64 replayAfter, qint64 replayThrough);
    // Ends the stream: what is pending can still be taken, then it reports closed.
    void close();

    // Called (from any thread, without blocking) whenever the stream wants the
    // next page of its replay; the page comes back through addReplayed.
    void setReplayRequest(std::function<void()> request);
    // The rows the next page should hold, or nothing when none is wanted any more.
    std::optional<Replay> replayWanted();
    // A page of the replay, in order, read up to readThrough (its last row, or the
    // replay's end when the log had no more).
    void addReplayed(std::vector<Item> page, qint64 readThrough);
    // The log no longer holds rows of the replay (pruned meanwhile): the desktop
    // is told to reload, and the live events follow.
    void replayLost();

    // Called from any thread whenever items were added or the stream closed; must not block or throw.
    void setWaker(std::function<void()> wake);
    // What is pending now, without waiting (closed once the stream was closed and everything taken).
    Batch takeNow();

private:
    using Callback = std::shared_ptr<const std::function<void()>>;

    bool replaying() const { return m_replayedThrough < m_replayThrough; }
    bool hasItems() const;
    // Asks for the next page when the replay has drained far enough.
    void requestPageLocked();
    // Runs change under the lock; when it returns true, tells the writer after.
    template<typename Change>
    void changeAndWake(Change change);
    // Tells the writer; called without the lock held.
    void wake(const Callback &waker);

    const QString m_uid;
    const QString m_token;
    const ChangeOrigin m_reader;
    const Limits m_limits;
    std::mutex m_mutex;
    Callback m_waker;
    std::function<void()> m_replayRequest;
    std::vector<Item> m_replayed; // the first line and the replay's pages
    std::vector<Item> m_live;     // live events after the replay
    std::size_t m_replayedBytes = 0;
    std::size_t m_liveBytes = 0;
    qint64 m_replayedThrough = 0;
    qint64 m_replayThrough = 0;
    bool m_pageWanted = false;
    bool m_started = false;
    bool m_closed = false;
};

} // namespace velmo::server

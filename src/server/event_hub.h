#pragma once

#include "event_stream.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace velmo::server {

class AccountService;
class PgConnection;
class PgPool;

// The event streams of one server and the one thread that feeds them.
//
// The dispatcher keeps its own connection to PostgreSQL that LISTENs on the
// change log's channel. Each notification (a batch committed through any
// server) wakes it; it reads the rows after the last one it handed out, once,
// and gives each to the open streams of the row's owner. Nothing else here
// queries the log but a resuming desktop's catch-up. Between notifications it
// ends the streams of sessions that ended (signed out, expired) and prunes
// rows older than a day.
class EventHub {
public:
    struct Settings {
        int maxStreams = 2000;        // on this server
        int maxStreamsPerUser = 20;   // one account's desktops and windows
        std::chrono::milliseconds keepAlive{15000};
        std::chrono::milliseconds sessionCheck{15000};
        std::chrono::milliseconds pruneEvery{10 * 60 * 1000};
        std::chrono::hours keep{24};
    };

    EventHub(std::string conninfo, PgPool &pool, AccountService &accounts, Settings settings);
    ~EventHub();
    EventHub(const EventHub &) = delete;
    EventHub &operator=(const EventHub &) = delete;

    // Reads where the log stands and starts the dispatcher. Throws PgError.
    void start();
    // Ends every stream and the dispatcher.
    void stop();

    // A stream of the changes in uid's tree. Without a resume point it starts
    // now, after every change committed before the call (": ready <seq>"
    // first); after a resume point it first sends ": ready <point>" and the
    // changes after it, or a reset when the log no longer holds them all (or
    // never held that number). Throws ApiError: 503 when this server carries
    // all the streams it may, 429 when the account has too many open. client:
    // the requesting desktop's id (its X-Velmo-Client header).
    std::shared_ptr<EventStream> subscribe(const QString &uid, const QString &token, const QString &client,
                                           std::optional<qint64> after);
    void unsubscribe(const std::shared_ptr<EventStream> &stream);

    std::chrono::milliseconds keepAlive() const { return m_settings.keepAlive; }
    int streamCount();

private:
    void run();
    void connectListener();
    void catchUp();
    void endLapsedSessions();
    void prune();
    // Waits for the listener's socket (when >= 0), the wake-up pipe or the time.
    void waitForInput(int listenerSocket, std::chrono::milliseconds timeout);

    const std::string m_conninfo;
    PgPool &m_pool;
    AccountService &m_accounts;
    const Settings m_settings;

    std::mutex m_mutex;
    std::map<QString, std::vector<std::shared_ptr<EventStream>>> m_streams; // by owner uid
    int m_streamCount = 0;
    qint64 m_cursor = 0; // the newest row handed out
    bool m_cursorKnown = false;
    bool m_stopped = false;

    std::unique_ptr<PgConnection> m_listener; // the dispatcher's own
    std::thread m_dispatcher;
    std::mutex m_stopMutex;
    std::atomic<bool> m_stopping{false};
    int m_wake[2] = {-1, -1};
};

} // namespace velmo::server

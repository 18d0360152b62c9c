#include "event_hub.h"

#include "account_service.h"
#include "api_error.h"
#include "change_log.h"
#include "pg_pool.h"

#include <QDebug>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>

namespace velmo::server {

namespace {

// Rows read from the log per statement.
constexpr int kRowsPerRead = 1000;
// Missed changes a resuming stream is sent at most; a desktop further behind gets a reset.
constexpr int kMaxReplay = 5000;
// How long the dispatcher waits before it connects again after losing PostgreSQL.
constexpr std::chrono::milliseconds kReconnectPause{1000};

using Clock = std::chrono::steady_clock;

EventStream::Item readyLine(qint64 seq)
{
    return {0, std::make_shared<const std::string>(sse::comment("ready " + std::to_string(seq)))};
}

} // namespace

EventHub::EventHub(std::string conninfo, PgPool &pool, AccountService &accounts, Settings settings)
    : m_conninfo(std::move(conninfo)), m_pool(pool), m_accounts(accounts), m_settings(settings)
{
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("cannot make the event dispatcher's wake-up pipe");
}

EventHub::~EventHub()
{
    stop();
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

void EventHub::start()
{
    connectListener();
    m_dispatcher = std::thread([this] { run(); });
}

void EventHub::stop()
{
    std::lock_guard stopping(m_stopMutex); // the signal's thread and main may both stop it
    m_stopping = true;
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = ::write(m_wake[1], &byte, 1);
    if (m_dispatcher.joinable())
        m_dispatcher.join();
    std::lock_guard lock(m_mutex);
    m_stopped = true;
    for (auto &[uid, streams] : m_streams) {
        for (const auto &stream : streams)
            stream->close();
    }
}

int EventHub::streamCount()
{
    std::lock_guard lock(m_mutex);
    return m_streamCount;
}

std::shared_ptr<EventStream> EventHub::subscribe(const QString &uid, const QString &token,
                                                [[maybe_unused]] const QString &client, std::optional<qint64> after)
{
    auto stream = std::make_shared<EventStream>(uid, token);
    qint64 cursor = 0;
    {
        std::lock_guard lock(m_mutex);
        if (m_stopped)
            throw ApiError::unavailable(QStringLiteral("The server is stopping"));
        if (m_streamCount >= m_settings.maxStreams)
            throw ApiError::unavailable(QStringLiteral("This server carries all the event streams it can"));
        std::vector<std::shared_ptr<EventStream>> &own = m_streams[uid];
        if (int(own.size()) >= m_settings.maxStreamsPerUser)
            throw ApiError(429, kindName(PlatformError::Kind::Invalid),
                           QStringLiteral("Too many event streams are open for this account"));
        own.push_back(stream);
        ++m_streamCount;
        // Rows up to here go out from the log below; later ones are pushed live.
        cursor = m_cursor;
    }
    try {
        std::vector<EventStream::Item> first;
        qint64 continueAfter = cursor;
        if (!after) {
            // "Now" is what has committed before this request, even when this
            // server has not handed all of it out yet.
            continueAfter = std::max(cursor, m_pool.read([](PgConnection &db) { return changelog::newest(db); }));
            first.push_back(readyLine(continueAfter));
        } else {
            const qint64 resume = *after;
            std::vector<ChangeEvent> missed;
            qint64 pruned = 0;
            qint64 newest = cursor;
            m_pool.read([&](PgConnection &db) {
                if (resume < cursor)
                    missed = changelog::readOwner(db, uid, resume, cursor, kMaxReplay + 1);
                // Read after the rows: pruning that took some of them shows here.
                pruned = changelog::prunedThrough(db);
                if (resume > cursor)
                    newest = changelog::newest(db); // another server may be ahead of this one
            });
            // Too far behind (or a number the log never gave): reloading is
            // cheaper for the desktop than a replay.
            if (resume < pruned || resume > newest || int(missed.size()) > kMaxReplay) {
                first.push_back({0, std::make_shared<const std::string>(sse::reset(cursor))});
            } else {
                first.push_back(readyLine(resume));
                for (const ChangeEvent &event : missed)
                    first.push_back({event.seq, std::make_shared<const std::string>(sse::change(event))});
                continueAfter = std::max(resume, cursor);
            }
        }
        stream->start(std::move(first), continueAfter);
    } catch (...) {
        unsubscribe(stream);
        throw;
    }
    return stream;
}

void EventHub::unsubscribe(const std::shared_ptr<EventStream> &stream)
{
    stream->close();
    std::lock_guard lock(m_mutex);
    const auto found = m_streams.find(stream->uid());
    if (found == m_streams.end())
        return;
    std::vector<std::shared_ptr<EventStream>> &own = found->second;
    const auto it = std::find(own.begin(), own.end(), stream);
    if (it == own.end())
        return;
    own.erase(it);
    --m_streamCount;
    if (own.empty())
        m_streams.erase(found);
}

void EventHub::connectListener()
{
    auto listener = std::make_unique<PgConnection>(m_conninfo);
    listener->exec((QByteArray("LISTEN ") + changelog::kChannel).constData());
    const qint64 newest = changelog::newest(*listener);
    {
        std::lock_guard lock(m_mutex);
        // First start: the streams begin at the log's end. After a lost
        // connection: the rows committed meanwhile are read from where it stopped.
        if (!m_cursorKnown) {
            m_cursor = newest;
            m_cursorKnown = true;
        }
    }
    m_listener = std::move(listener);
}

void EventHub::run()
{
    Clock::time_point nextSessionCheck = Clock::now() + m_settings.sessionCheck;
    Clock::time_point nextPrune = Clock::now();
    while (!m_stopping) {
        try {
            if (!m_listener)
                connectListener();
            catchUp();
            while (!m_stopping) {
                const Clock::time_point now = Clock::now();
                if (now >= nextSessionCheck) {
                    endLapsedSessions();
                    nextSessionCheck = now + m_settings.sessionCheck;
                }
                if (now >= nextPrune) {
                    prune();
                    nextPrune = now + m_settings.pruneEvery;
                }
                // Notifications that came in with a query's answer are already
                // buffered: the socket would not wake for them.
                if (m_listener->takeNotifications() > 0) {
                    catchUp();
                    continue;
                }
                const auto until = std::min(nextSessionCheck, nextPrune) - Clock::now();
                const auto timeout = std::max(std::chrono::duration_cast<std::chrono::milliseconds>(until),
                                              std::chrono::milliseconds(1));
                waitForInput(m_listener->socket(), timeout);
            }
        } catch (const std::exception &error) {
            qWarning().noquote() << "event dispatcher:" << QString::fromUtf8(error.what()).trimmed();
            m_listener.reset();
            waitForInput(-1, kReconnectPause);
        }
    }
    m_listener.reset();
}

void EventHub::waitForInput(int listenerSocket, std::chrono::milliseconds timeout)
{
    pollfd fds[2] = {{m_wake[0], POLLIN, 0}, {listenerSocket, POLLIN, 0}};
    const int count = listenerSocket >= 0 ? 2 : 1;
    if (::poll(fds, nfds_t(count), int(std::min<qint64>(timeout.count(), 60 * 60 * 1000))) > 0 && fds[0].revents) {
        char drain[64];
        while (::read(m_wake[0], drain, sizeof drain) > 0) {
        }
    }
}

void EventHub::catchUp()
{
    while (!m_stopping) {
        qint64 after = 0;
        {
            std::lock_guard lock(m_mutex);
            after = m_cursor;
        }
        const std::vector<ChangeEvent> rows = changelog::readAfter(*m_listener, after, kRowsPerRead);
        if (rows.empty())
            return;
        // Formatted outside the lock, once per row whatever the number of streams.
        std::vector<std::shared_ptr<const std::string>> texts;
        texts.reserve(rows.size());
        for (const ChangeEvent &row : rows)
            texts.push_back(std::make_shared<const std::string>(sse::change(row)));
        {
            std::lock_guard lock(m_mutex);
            for (std::size_t i = 0; i < rows.size(); ++i) {
                const auto found = m_streams.find(rows[i].owner);
                if (found == m_streams.end())
                    continue;
                for (const auto &stream : found->second)
                    stream->push(rows[i].seq, texts[i]);
            }
            m_cursor = rows.back().seq;
        }
        if (int(rows.size()) < kRowsPerRead)
            return;
    }
}

void EventHub::endLapsedSessions()
{
    QSet<QString> tokens;
    {
        std::lock_guard lock(m_mutex);
        for (const auto &[uid, streams] : m_streams) {
            for (const auto &stream : streams)
                tokens.insert(stream->token());
        }
    }
    if (tokens.isEmpty())
        return;
    QSet<QString> ended;
    try {
        ended = m_accounts.endedSessions(tokens);
    } catch (const std::exception &error) {
        qWarning().noquote() << "event streams: cannot check sessions:" << QString::fromUtf8(error.what()).trimmed();
        return;
    }
    if (ended.isEmpty())
        return;
    // The desktop reconnects, is refused (401) and treats it as the end of its session.
    std::lock_guard lock(m_mutex);
    for (const auto &[uid, streams] : m_streams) {
        for (const auto &stream : streams) {
            if (ended.contains(stream->token()))
                stream->close();
        }
    }
}

void EventHub::prune()
{
    const qint64 removed = changelog::prune(*m_listener, m_settings.keep);
    if (removed > 0)
        qInfo().noquote() << "change log: pruned" << removed << "rows";
}

} // namespace velmo::server

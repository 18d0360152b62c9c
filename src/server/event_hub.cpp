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

// What the dispatcher reads from the log per statement.
constexpr changelog::PageBound kLivePage{4 * 1024 * 1024, 1000};
// Missed changes a resuming stream is sent at most; a desktop further behind gets a reset.
constexpr int kMaxReplay = 5000;
// How long the dispatcher waits before it connects again after losing PostgreSQL.
constexpr std::chrono::milliseconds kReconnectPause{1000};

using Clock = std::chrono::steady_clock;

EventStream::Item readyLine(qint64 seq)
{
    return {0, std::make_shared<const std::string>(sse::comment("ready " + std::to_string(seq)))};
}

// One row on its way to the streams of its owner, in the forms they need,
// each made once: naming its origin (for the stream of the session and desktop
// that made it) and not (for every other).
struct Outgoing {
    explicit Outgoing(ChangeEvent event) : row(std::move(event)) {}

    ChangeEvent row;
    bool ownWanted = false;
    bool othersWanted = false;
    std::shared_ptr<const std::string> own;
    std::shared_ptr<const std::string> others;

    const std::shared_ptr<const std::string> &text(bool ownChange)
    {
        std::shared_ptr<const std::string> &form = ownChange ? own : others;
        if (!form)
            form = std::make_shared<const std::string>(sse::change(row, ownChange));
        return form;
    }
};

using StreamsByOwner = std::map<QString, std::vector<std::shared_ptr<EventStream>>>;

// Calls reach(row, stream) for every row and every open stream of its owner.
template<typename Reach>
void forEachReader(const StreamsByOwner &streams, std::vector<Outgoing> &rows, Reach reach)
{
    for (Outgoing &out : rows) {
        const auto found = streams.find(out.row.owner);
        if (found == streams.end())
            continue;
        for (const auto &stream : found->second)
            reach(out, *stream);
    }
}

} // namespace

EventHub::EventHub(std::string conninfo, PgPool &pool, AccountService &accounts, Settings settings)
    : m_conninfo(std::move(conninfo)), m_pool(pool), m_accounts(accounts), m_settings(settings),
      m_replay(pool, settings.replayPage)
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
    m_replay.start();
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
    m_replay.stop();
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

std::shared_ptr<EventStream> EventHub::subscribe(const QString &uid, const QString &token, const QString &client,
                                                 std::optional<qint64> after)
{
    auto stream = std::make_shared<EventStream>(uid, token, ChangeOrigin{client, sessionKey(token)},
                                                m_settings.streamLimits);
    stream->setReplayRequest([replay = &m_replay, weak = std::weak_ptr<EventStream>(stream)] { replay->want(weak); });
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
        // Rows up to here come from the log (the replay); later ones are pushed live.
        cursor = m_cursor;
    }
    try {
        startStream(*stream, cursor, after);
    } catch (...) {
        unsubscribe(stream);
        throw;
    }
    return stream;
}

void EventHub::startStream(EventStream &stream, qint64 cursor, std::optional<qint64> after)
{
    if (!after) {
        // "Now" is what has committed before this request, even when this
        // server has not handed all of it out yet.
        const qint64 now = std::max(cursor, m_pool.read([](PgConnection &db) { return changelog::newest(db); }));
        stream.start(readyLine(now), now, now);
        return;
    }
    const qint64 resume = *after;
    qint64 missed = 0;
    qint64 pruned = 0;
    qint64 newest = cursor;
    m_pool.read([&](PgConnection &db) {
        if (resume < cursor)
            missed = changelog::countOwner(db, stream.uid(), resume, cursor, kMaxReplay + 1);
        pruned = changelog::prunedThrough(db);
        if (resume > cursor)
            newest = changelog::newest(db); // another server may be ahead of this one
    });
    // Too far behind (or a number the log never gave): reloading is cheaper for
    // the desktop than a replay.
    if (resume < pruned || resume > newest || missed > kMaxReplay)
        stream.start({0, std::make_shared<const std::string>(sse::reset(cursor))}, cursor, cursor);
    else
        stream.start(readyLine(resume), resume, std::max(resume, cursor));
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
        changelog::Page page = changelog::readAfter(*m_listener, after, kLivePage);
        if (page.rows.empty())
            return;
        std::vector<Outgoing> rows;
        rows.reserve(page.rows.size());
        for (ChangeEvent &row : page.rows)
            rows.emplace_back(std::move(row));
        // Which forms the streams open now need...
        {
            std::lock_guard lock(m_mutex);
            forEachReader(m_streams, rows, [](Outgoing &out, EventStream &stream) {
                (isOwnChange(out.row, stream.reader()) ? out.ownWanted : out.othersWanted) = true;
            });
        }
        // ...are made outside the lock (a stream opened meanwhile gets its form below).
        for (Outgoing &out : rows) {
            if (out.ownWanted)
                out.text(true);
            if (out.othersWanted)
                out.text(false);
        }
        {
            std::lock_guard lock(m_mutex);
            forEachReader(m_streams, rows, [](Outgoing &out, EventStream &stream) {
                stream.push(out.row.seq, out.text(isOwnChange(out.row, stream.reader())));
            });
            m_cursor = rows.back().row.seq;
        }
        if (!page.more)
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

/*
 * Sends the stream's events as HTTP chunks from one coroutine while a second one watches for the
 * peer leaving. Both share a Wakeup, whose timer is the writer's only idle wait: new events, the
 * peer's departure and the keep-alive time all end that wait. After each wake the loop looks at
 * the state afresh, so it need not know which of them happened. The stream must already be
 * subscribed to the hub, since this code only unsubscribes it.
 */
#include "event_stream_writer.h"

#include "change_event.h"
#include "connection.h"
#include "event_hub.h"
#include "event_stream.h"
#include "exchange.h"

namespace velmo::server::http {

// The timer serves as both keep-alive clock and signal: cancelling it wakes the writer early.
struct EventStreamWriter::Wakeup {
    explicit Wakeup(const asio::any_io_executor &executor) : timer(executor) {}
    asio::steady_timer timer;
    bool woken = false;
    bool peerGone = false;
};

namespace {

// Takes the stream out of the hub however the writer ends (a broken write, the
// context stopping): the waker goes first, so nothing is posted for it afterwards.
class Subscription {
public:
    Subscription(EventHub &hub, std::shared_ptr<EventStream> stream) : m_hub(hub), m_stream(std::move(stream)) {}
    ~Subscription()
    {
        m_stream->setWaker({});
        m_hub.unsubscribe(m_stream);
    }
    Subscription(const Subscription &) = delete;
    Subscription &operator=(const Subscription &) = delete;

private:
    EventHub &m_hub;
    const std::shared_ptr<EventStream> m_stream;
};

} // namespace

asio::awaitable<void> EventStreamWriter::watchPeer(std::shared_ptr<Connection> connection,
                                                   std::shared_ptr<Wakeup> wakeup)
{
    // Also returns when run closes the connection at its end; the cancel then finds nobody
    // waiting.
    co_await connection->waitUntilPeerLeaves();
    wakeup->peerGone = true;
    wakeup->timer.cancel();
}

asio::awaitable<void> EventStreamWriter::run(Exchange &exchange, EventHub &hub, std::shared_ptr<EventStream> stream)
{
    // Declared first, so its cleanup runs on every exit from here on, including a failed sendHead.
    const Subscription subscription(hub, stream);
    exchange.closeAfterwards();
    const std::chrono::milliseconds keepAlive = hub.keepAlive();
    const asio::any_io_executor executor = co_await asio::this_coro::executor;
    auto wakeup = std::make_shared<Wakeup>(executor);
    // Posting moves the wake onto the connection's executor, where the timer is used. The weak
    // pointer turns a wake that arrives after the Wakeup is gone into nothing.
    stream->setWaker([executor, weak = std::weak_ptr<Wakeup>(wakeup)] {
        asio::post(executor, [weak] {
            if (const auto wakeup = weak.lock()) {
                wakeup->woken = true;
                wakeup->timer.cancel();
            }
        });
    });

    Answer head;
    head.fields.set(bhttp::field::content_type, "text/event-stream");
    head.fields.set(bhttp::field::cache_control, "no-store");
    head.fields.set(bhttp::field::transfer_encoding, "chunked");
    co_await exchange.sendHead(std::move(head));
    // The watcher holds its own references to the connection and the Wakeup, so it may finish
    // after run has returned.
    asio::co_spawn(executor, watchPeer(exchange.connection(), wakeup), asio::detached);

    Clock::time_point lastWrite = Clock::now();
    while (!wakeup->peerGone) {
        wakeup->woken = false;
        const EventStream::Batch batch = stream->takeNow();
        // Checked before the items, so a closed batch ends the answer without sending any it
        // carries.
        if (batch.closed)
            break;
        if (!batch.items.empty()) {
            std::string out;
            for (const EventStream::Item &item : batch.items)
                out += *item.text;
            co_await exchange.sendChunk(out);
            lastWrite = Clock::now();
            // Look again before waiting: a wake during the write found no timer wait to cancel,
            // and its events would otherwise sit until the keep-alive.
            continue;
        }
        if (Clock::now() - lastWrite >= keepAlive) {
            co_await exchange.sendChunk(sse::comment("keep-alive"));
            lastWrite = Clock::now();
            continue;
        }
        // Counted from the last write of any kind: with a keep-alive of 15 s and an event at 10 s,
        // the comment is due at 25 s.
        wakeup->timer.expires_at(lastWrite + keepAlive);
        boost::system::error_code ignored;
        // A cancelled timer reports an error; redirecting it makes a wake an ordinary return
        // instead of an exception.
        co_await wakeup->timer.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
    }
    // The final chunk tells the client that the answer is complete; with the peer gone there is
    // nobody to send it to.
    if (!wakeup->peerGone)
        co_await exchange.endChunks();
    // The pending read goes with the socket: nothing is left to linger for.
    exchange.connection()->close();
}

} // namespace velmo::server::http

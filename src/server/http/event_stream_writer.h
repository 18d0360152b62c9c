#pragma once

#include "asio.h"

#include <chrono>
#include <memory>

namespace velmo::server {
class EventHub;
class EventStream;
} // namespace velmo::server

namespace velmo::server::http {

class Connection;
class Exchange;

// Writes one desktop's event stream as a chunked text/event-stream answer, on
// the connection's own executor: no thread waits for it. The stream wakes the
// writer when it has something (or closed); a comment goes out after
// keepAlive without events. A read stays pending on the socket the whole time,
// so a desktop that went away is noticed at once and its place in the hub
// freed (unsubscribe), rather than at the next write.
class EventStreamWriter {
public:
    static asio::awaitable<void> run(Exchange &exchange, EventHub &hub, std::shared_ptr<EventStream> stream);

private:
    struct Wakeup;
    static asio::awaitable<void> watchPeer(std::shared_ptr<Connection> connection, std::shared_ptr<Wakeup> wakeup);
};

} // namespace velmo::server::http

#pragma once

#include "asio.h"

#include <memory>

namespace velmo::server::http {

class BlockingPool;
class Connection;
class Router;

// Serves the requests of one connection, one after the other, until the peer
// leaves, a deadline passes or an answer closes it. For each request: the head
// within the header deadline; a refusal from the head alone (no route, a body
// announced larger than the route takes, a missing length, Transfer-Encoding
// with Content-Length) without reading the body; the session check of routes
// that want one before any of the body; then the route's handler.
class Session {
public:
    Session(std::shared_ptr<Connection> connection, const Router &router, BlockingPool &blocking)
        : m_connection(std::move(connection)), m_router(router), m_blocking(blocking)
    {
    }

    static asio::awaitable<void> serve(std::shared_ptr<Connection> connection, const Router &router,
                                       BlockingPool &blocking);

private:
    asio::awaitable<void> run();
    // false when the connection ends after this request.
    asio::awaitable<bool> serveOne(class Exchange &exchange);

    const std::shared_ptr<Connection> m_connection;
    const Router &m_router;
    BlockingPool &m_blocking;
};

} // namespace velmo::server::http

#pragma once

#include "asio.h"
#include "connection_limits.h"
#include "transport_settings.h"

#include <boost/asio/ssl/context.hpp>

namespace velmo::server::http {

class BlockingPool;
class Router;

// Accepts connections and hands each, on a strand of its own, to a Session.
// A connection beyond the limits is closed at once.
class Listener {
public:
    Listener(asio::io_context &context, const TransportSettings &settings, ConnectionLimits &limits,
             const Router &router, BlockingPool &blocking, asio::ssl::context *tls);

    // Binds and listens; throws boost::system::system_error.
    void open(const tcp::endpoint &endpoint);
    tcp::endpoint localEndpoint() const { return m_acceptor.local_endpoint(); }
    asio::awaitable<void> run();
    void close();

private:
    void start(tcp::socket socket);

    asio::io_context &m_context;
    const TransportSettings &m_settings;
    ConnectionLimits &m_limits;
    const Router &m_router;
    BlockingPool &m_blocking;
    asio::ssl::context *const m_tls;
    tcp::acceptor m_acceptor;
};

} // namespace velmo::server::http

#pragma once

#include "asio.h"
#include "blocking_pool.h"
#include "connection_limits.h"
#include "router.h"
#include "transport_settings.h"

#include <boost/asio/ssl/context.hpp>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace velmo::server::http {

class Listener;

// The HTTP server: a few I/O threads running every connection's coroutines,
// and the pool that runs their blocking work.
class HttpServer {
public:
    explicit HttpServer(TransportSettings settings);
    ~HttpServer();
    HttpServer(const HttpServer &) = delete;
    HttpServer &operator=(const HttpServer &) = delete;

    Router &router() { return m_router; }
    BlockingPool &blocking() { return m_blocking; }
    asio::io_context &context() { return m_context; }
    ConnectionLimits &limits() { return m_limits; }

    // Serves HTTPS with this certificate chain and key (PEM files); throws
    // boost::system::system_error when they cannot be loaded.
    void useTls(const std::string &certificateFile, const std::string &keyFile);
    // Binds and listens (port 0: any free one); returns the port. Throws
    // boost::system::system_error.
    unsigned short listen(const std::string &address, unsigned short port);
    // Serves on the I/O threads until stop(); the calling thread is one of them.
    void run();
    // From any thread: closes the listener and ends run().
    void stop();

private:
    const TransportSettings m_settings;
    // What the connections refer to outlives them.
    ConnectionLimits m_limits;
    Router m_router;
    std::optional<asio::ssl::context> m_tls;
    // The context goes after the pool (whose threads may still be handing
    // results to its coroutines) and before what its connections refer to.
    asio::io_context m_context;
    BlockingPool m_blocking;
    std::unique_ptr<Listener> m_listener;
};

} // namespace velmo::server::http

/*
 * Joins the I/O context, the blocking pool and the listener into one server. listen() binds and
 * creates the listener, run() spawns its accept loop and lends threads to the context, and stop()
 * makes those threads return. useTls() has to come before listen(), because the listener keeps the
 * TLS pointer it is given at construction.
 */
#include "http_server.h"

#include "listener.h"

namespace velmo::server::http {

HttpServer::HttpServer(TransportSettings settings)
    : m_settings(std::move(settings)),
      m_limits(m_settings.maxConnections, m_settings.maxConnectionsPerAddress), m_context(std::max(m_settings.ioThreads, 1)),
      m_blocking(m_settings.blockingThreads, m_settings.maxQueued)
{
}

HttpServer::~HttpServer()
{
    // The blocking work ends first; then what is left of the connections goes with the context.
    m_blocking.stop();
}

void HttpServer::useTls(const std::string &certificateFile, const std::string &keyFile)
{
    m_tls.emplace(asio::ssl::context::tls_server);
    m_tls->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2
                       | asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 | asio::ssl::context::no_tlsv1_1
                       | asio::ssl::context::single_dh_use);
    m_tls->use_certificate_chain_file(certificateFile);
    m_tls->use_private_key_file(keyFile, asio::ssl::context::pem);
}

unsigned short HttpServer::listen(const std::string &address, unsigned short port)
{
    const auto ip = asio::ip::make_address(address == "localhost" ? std::string("127.0.0.1") : address);
    m_listener = std::make_unique<Listener>(m_context, m_settings, m_limits, m_router, m_blocking, m_tls ? &*m_tls : nullptr);
    m_listener->open(tcp::endpoint(ip, port));
    return m_listener->localEndpoint().port();
}

void HttpServer::run()
{
    // Without a listen() before it, nothing is spawned and the context may run out of work at
    // once.
    if (m_listener)
        asio::co_spawn(m_context, m_listener->run(), asio::detached);
    std::vector<std::thread> others;
    // The calling thread counts as one: ioThreads = 4 starts three others, and 1 or less starts
    // none.
    for (int i = 1; i < m_settings.ioThreads; ++i)
        others.emplace_back([this] { m_context.run(); });
    m_context.run();
    for (std::thread &thread : others)
        thread.join();
}

void HttpServer::stop()
{
    // Posted, so that the closing happens on an I/O thread and not on the caller's. Stopping the
    // context does not wait for open connections to finish.
    asio::post(m_context, [this] {
        if (m_listener)
            m_listener->close();
        m_context.stop();
    });
}

} // namespace velmo::server::http

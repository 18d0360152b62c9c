/*
 * Accepts TCP connections in a coroutine loop and turns each admitted socket into a Connection
 * served by a detached Session. open() comes before run(), whose loop ends at once when the
 * acceptor is not open. close() ends the loop but leaves the sessions already spawned alone.
 */
#include "listener.h"

#include "byte_stream.h"
#include "connection.h"
#include "session.h"

#include <QDebug>

namespace velmo::server::http {

namespace {

constexpr int kBacklog = 1024;
// Out of file descriptors: accepting waits this long before it tries again.
constexpr std::chrono::milliseconds kAcceptPause{50};

} // namespace

Listener::Listener(asio::io_context &context, const TransportSettings &settings, ConnectionLimits &limits,
                   const Router &router, BlockingPool &blocking, asio::ssl::context *tls)
    : m_context(context), m_settings(settings), m_limits(limits), m_router(router), m_blocking(blocking), m_tls(tls),
      m_acceptor(context)
{
}

void Listener::open(const tcp::endpoint &endpoint)
{
    m_acceptor.open(endpoint.protocol());
    m_acceptor.set_option(tcp::acceptor::reuse_address(true));
    m_acceptor.bind(endpoint);
    m_acceptor.listen(kBacklog);
}

void Listener::close()
{
    boost::system::error_code ignored;
    m_acceptor.close(ignored);
}

asio::awaitable<void> Listener::run()
{
    while (m_acceptor.is_open()) {
        // Each socket gets a strand of its own, so with several I/O threads the handlers of one
        // connection still never run at the same time.
        tcp::socket socket(asio::make_strand(m_context));
        boost::system::error_code error;
        co_await m_acceptor.async_accept(socket, asio::redirect_error(asio::use_awaitable, error));
        // close() cancels a pending accept, which shows up here as operation_aborted. The second
        // test covers a close that came just as an accept finished.
        if (error == asio::error::operation_aborted || !m_acceptor.is_open())
            break;
        if (error) {
            // Out of descriptors (or another passing failure): let connections end first.
            asio::steady_timer pause(m_context, kAcceptPause);
            // The outcome of the wait overwrites error and is not looked at; the loop's condition
            // decides whether to go on.
            co_await pause.async_wait(asio::redirect_error(asio::use_awaitable, error));
            continue;
        }
        start(std::move(socket));
    }
}

void Listener::start(tcp::socket socket)
{
    boost::system::error_code error;
    // A peer may be gone already between accept and here. Taking the error as a code keeps that
    // from throwing out of the accept loop, which would end accepting altogether.
    const tcp::endpoint peer = socket.remote_endpoint(error);
    if (error)
        return;
    const std::string address = peer.address().to_string();
    std::unique_ptr<ConnectionLimits::Admission> admission = m_limits.admit(address);
    if (!admission)
        return; // the socket closes as it goes out of scope: nothing read, nothing kept
    socket.set_option(tcp::no_delay(true), error);
    // Read before the socket is moved away below. It is the strand made in run(), and the session
    // has to run on it.
    const asio::any_io_executor executor = socket.get_executor();
    std::unique_ptr<ByteStream> stream = m_tls ? ByteStream::tls(std::move(socket), *m_tls)
                                               : ByteStream::plain(std::move(socket));
    auto connection = std::make_shared<Connection>(std::move(stream), m_settings,
                                                   QHostAddress(QString::fromStdString(address)), std::move(admission));
    asio::co_spawn(executor, Session::serve(std::move(connection), m_router, m_blocking), asio::detached);
}

} // namespace velmo::server::http

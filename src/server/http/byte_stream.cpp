/*
 * Gives plain TCP and TLS connections one coroutine interface for reading and writing. The two
 * factories take over the socket and choose the implementation; callers then see only ByteStream.
 * Shutdown and close are shared, because both kinds expose their TCP socket through socket().
 */
#include "byte_stream.h"

#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

namespace velmo::server::http {

namespace {

class PlainStream final : public ByteStream {
public:
    explicit PlainStream(tcp::socket socket) : m_socket(std::move(socket)) {}

    asio::awaitable<void> handshake() override { co_return; }
    asio::awaitable<std::size_t> readSome(asio::mutable_buffer buffer) override
    {
        co_return co_await m_socket.async_read_some(buffer, asio::use_awaitable);
    }
    asio::awaitable<void> write(std::vector<asio::const_buffer> buffers) override
    {
        // async_write repeats partial writes until every buffer is sent. The vector lives in this
        // coroutine's frame, but the bytes it points to belong to the caller and must stay valid
        // until the write ends.
        co_await asio::async_write(m_socket, buffers, asio::use_awaitable);
    }
    tcp::socket &socket() override { return m_socket; }

private:
    tcp::socket m_socket;
};

class TlsStream final : public ByteStream {
public:
    TlsStream(tcp::socket socket, asio::ssl::context &context) : m_stream(std::move(socket), context) {}

    asio::awaitable<void> handshake() override
    {
        // Must finish before the first readSome or write, which need the negotiated session.
        co_await m_stream.async_handshake(asio::ssl::stream_base::server, asio::use_awaitable);
    }
    asio::awaitable<std::size_t> readSome(asio::mutable_buffer buffer) override
    {
        co_return co_await m_stream.async_read_some(buffer, asio::use_awaitable);
    }
    asio::awaitable<void> write(std::vector<asio::const_buffer> buffers) override
    {
        co_await asio::async_write(m_stream, buffers, asio::use_awaitable);
    }
    // The TCP socket beneath the encryption: for shutdown, close and its executor, not for
    // exchanging data.
    tcp::socket &socket() override { return m_stream.next_layer(); }

private:
    asio::ssl::stream<tcp::socket> m_stream;
};

} // namespace

void ByteStream::shutdownSending()
{
    boost::system::error_code ignored;
    socket().shutdown(tcp::socket::shutdown_send, ignored);
}

void ByteStream::close()
{
    // Errors are dropped, so closing a socket that is already closed or disconnected does no harm;
    // deadlines and owners may both call this.
    boost::system::error_code ignored;
    socket().shutdown(tcp::socket::shutdown_both, ignored);
    socket().close(ignored);
}

std::unique_ptr<ByteStream> ByteStream::plain(tcp::socket socket)
{
    return std::make_unique<PlainStream>(std::move(socket));
}

std::unique_ptr<ByteStream> ByteStream::tls(tcp::socket socket, asio::ssl::context &context)
{
    return std::make_unique<TlsStream>(std::move(socket), context);
}

} // namespace velmo::server::http

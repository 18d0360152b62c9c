#pragma once

#include "asio.h"

#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>

#include <memory>
#include <vector>

namespace velmo::server::http {

// One connection's bytes, plain TCP or TLS over it. Failures (the peer gone,
// the socket closed by a deadline) throw boost::system::system_error.
class ByteStream {
public:
    virtual ~ByteStream() = default;

    // The TLS handshake; nothing on plain TCP.
    virtual asio::awaitable<void> handshake() = 0;
    // Some bytes, at least one; throws at the end of the stream.
    virtual asio::awaitable<std::size_t> readSome(asio::mutable_buffer buffer) = 0;
    // All of the bytes.
    virtual asio::awaitable<void> write(std::vector<asio::const_buffer> buffers) = 0;

    virtual tcp::socket &socket() = 0;
    // Sends the end of the stream; the peer may still send.
    void shutdownSending();
    // Closes the socket: every pending read and write ends with an error.
    void close();

    static std::unique_ptr<ByteStream> plain(tcp::socket socket);
    static std::unique_ptr<ByteStream> tls(tcp::socket socket, asio::ssl::context &context);
};

} // namespace velmo::server::http

#pragma once

#include "body_rate.h"
#include "byte_stream.h"
#include "connection_limits.h"
#include "deadline.h"
#include "request_parser.h"
#include "transport_settings.h"

#include <boost/beast/core/flat_buffer.hpp>

#include <QHostAddress>

#include <memory>
#include <string>
#include <vector>

namespace velmo::server::http {

// Thrown for bytes that are no HTTP request; the connection answers 400 and closes.
struct MalformedRequest {
    boost::beast::error_code error;
};

// One client connection's bytes: what was read and not yet parsed, and a
// deadline on every read and on every write. Whatever passes a deadline closes
// the socket, which ends the pending operation with an error.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(std::unique_ptr<ByteStream> stream, const TransportSettings &settings, QHostAddress peer,
               std::unique_ptr<ConnectionLimits::Admission> admission);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    const QHostAddress &peer() const { return m_peer; }
    const TransportSettings &settings() const { return m_settings; }

    // The TLS handshake, within the header deadline.
    asio::awaitable<void> handshake();
    // Waits for the next request (within the idle deadline, or the header one
    // for the first) and reads its head. false when the peer left or said
    // nothing in time; throws MalformedRequest for bytes that are no request.
    asio::awaitable<bool> readHead(RequestParser &parser, bool first);
    // The next piece of the body ("" once it is complete), within the body rate.
    asio::awaitable<std::string> readBodyPart(RequestParser &parser, BodyRate &rate);

    asio::awaitable<void> write(std::vector<asio::const_buffer> buffers);
    asio::awaitable<void> write(const std::string &bytes);

    // Ends the connection after a refusal: sends the end of the stream, drops
    // what the peer still sends for a moment (so that it reads the answer
    // rather than a reset), then closes.
    asio::awaitable<void> closeAfterAnswer();
    // Returns once the peer has closed its side or the connection broke; what
    // it sends meanwhile is dropped.
    asio::awaitable<void> waitUntilPeerLeaves();
    void close();

private:
    asio::awaitable<std::size_t> readMore();

    const std::unique_ptr<ByteStream> m_stream;
    const TransportSettings &m_settings;
    const QHostAddress m_peer;
    const std::unique_ptr<ConnectionLimits::Admission> m_admission;
    boost::beast::flat_buffer m_buffer;
    Deadline m_readDeadline;
    Deadline m_writeDeadline;
};

} // namespace velmo::server::http

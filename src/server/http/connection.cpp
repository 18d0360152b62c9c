/*
 * Moves one client's bytes between the stream and the HTTP parser. Reads land in m_buffer, the
 * parser consumes what it can, and the remainder waits there for the body or the next request.
 * Reading and writing each have their own deadline, whose expiry closes the stream, so a timeout
 * reaches the waiting coroutine as a system_error. Calls follow the order handshake, readHead,
 * then readBodyPart until it returns an empty string.
 */
#include "connection.h"

#include <string>

namespace velmo::server::http {

namespace {

// Bytes read from the socket at once.
constexpr std::size_t kReadSize = 16 * 1024;
// How long a refused peer's remaining bytes are read and dropped before the socket closes.
constexpr std::chrono::seconds kLingerTime{2};
// Bounds the bytes dropped as well as the time, so a fast sender cannot stretch the linger.
constexpr std::size_t kLingerBytes = 256 * 1024;

} // namespace

// The deadlines capture this and use m_stream; being declared after it, they are destroyed first
// and their actions cleared.
Connection::Connection(std::unique_ptr<ByteStream> stream, const TransportSettings &settings, QHostAddress peer,
                       std::unique_ptr<ConnectionLimits::Admission> admission)
    : m_stream(std::move(stream)), m_settings(settings), m_peer(std::move(peer)), m_admission(std::move(admission)),
      m_buffer(settings.headerLimit + kReadSize),
      m_readDeadline(m_stream->socket().get_executor(), [this] { m_stream->close(); }),
      m_writeDeadline(m_stream->socket().get_executor(), [this] { m_stream->close(); })
{
}

Connection::~Connection()
{
    close();
}

void Connection::close()
{
    m_stream->close();
}

asio::awaitable<void> Connection::handshake()
{
    m_readDeadline.expiresAfter(m_settings.headerTimeout);
    co_await m_stream->handshake();
    m_readDeadline.cancel();
}

asio::awaitable<std::size_t> Connection::readMore()
{
    const std::size_t room = std::min(kReadSize, m_buffer.max_size() - m_buffer.size());
    // A full buffer has to stop here: a read into zero bytes would complete with nothing, and the
    // caller's loop would make no progress.
    if (room == 0)
        throw MalformedRequest{bhttp::error::header_limit};
    const std::size_t read = co_await m_stream->readSome(m_buffer.prepare(room));
    m_buffer.commit(read);
    co_return read;
}

asio::awaitable<bool> Connection::readHead(RequestParser &parser, bool first)
{
    // Bytes left over from the previous request count as the start of this one, so the idle wait
    // is skipped.
    if (m_buffer.size() == 0) {
        m_readDeadline.expiresAfter(first ? m_settings.headerTimeout : m_settings.idleTimeout);
        try {
            co_await readMore();
        } catch (const boost::system::system_error &) {
            co_return false; // gone, or quiet for too long: nothing to answer
        }
    }
    // Set once for the whole head and not renewed per read, so sending it byte by byte gains no
    // time.
    m_readDeadline.expiresAfter(m_settings.headerTimeout);
    while (!parser.is_header_done()) {
        boost::beast::error_code error;
        const std::size_t used = parser.put(m_buffer.data(), error);
        m_buffer.consume(used);
        if (error == bhttp::error::need_more)
            co_await readMore();
        else if (error)
            throw MalformedRequest{error};
    }
    m_readDeadline.cancel();
    co_return true;
}

asio::awaitable<std::string> Connection::readBodyPart(RequestParser &parser, BodyRate &rate)
{
    std::string &parsed = parser.get().body();
    while (parsed.empty() && !parser.is_done()) {
        // Starting from need_more sends an empty buffer straight to the read below.
        boost::beast::error_code error = bhttp::error::need_more;
        if (m_buffer.size() > 0) {
            const std::size_t used = parser.put(m_buffer.data(), error);
            m_buffer.consume(used);
        }
        if (error == bhttp::error::need_more) {
            // The limit is the end of the rate window, not a time after this read. With a minimum
            // of 1000 bytes, receiving 999 leaves the deadline where it was.
            m_readDeadline.expiresAt(rate.deadline());
            const std::size_t read = co_await readMore();
            rate.record(read);
        } else if (error) {
            throw MalformedRequest{error};
        }
    }
    m_readDeadline.cancel();
    // Moves the piece out and leaves the parser's string empty, so a large body does not pile up
    // in memory and the next call waits for new data.
    co_return std::exchange(parsed, std::string());
}

asio::awaitable<void> Connection::write(std::vector<asio::const_buffer> buffers)
{
    // One limit covers all the buffers together, so a large write must fit into writeTimeout as a
    // whole.
    m_writeDeadline.expiresAfter(m_settings.writeTimeout);
    co_await m_stream->write(std::move(buffers));
    m_writeDeadline.cancel();
}

asio::awaitable<void> Connection::write(const std::string &bytes)
{
    std::vector<asio::const_buffer> buffers(1, asio::buffer(bytes));
    co_await write(std::move(buffers));
}

asio::awaitable<void> Connection::closeAfterAnswer()
{
    m_stream->shutdownSending();
    // Armed once for the entire loop; when it fires, the pending read throws and the loop ends.
    m_readDeadline.expiresAfter(kLingerTime);
    std::string sink(4096, '\0');
    std::size_t dropped = 0;
    try {
        while (dropped < kLingerBytes)
            dropped += co_await m_stream->readSome(asio::buffer(sink));
    } catch (const boost::system::system_error &) {
        // the peer closed, or the moment passed
    }
    m_readDeadline.cancel();
    close();
}

asio::awaitable<void> Connection::waitUntilPeerLeaves()
{
    // A long-lived answer keeps nothing of the request's reading room.
    m_buffer.clear();
    // clear() alone would keep the allocation for as long as the answer lasts.
    m_buffer.shrink_to_fit();
    std::string sink(512, '\0');
    try {
        // Only an exception ends this loop, either the end of the stream or a closed socket. No
        // deadline is armed here, so a silent peer may stay.
        while (true)
            co_await m_stream->readSome(asio::buffer(sink));
    } catch (const boost::system::system_error &) {
    }
}

} // namespace velmo::server::http

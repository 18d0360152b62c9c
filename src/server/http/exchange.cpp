/*
 * Presents one request and its answer to a handler, on top of the connection and its parser. The
 * constructor splits the target, the body is pulled piece by piece under a size limit and a
 * minimum rate, and the answer goes out whole or as a head followed by parts or chunks.
 * m_keepAlive ties these together: the request, a body failure or a large unread body can clear
 * it, and the answer's head then announces the close. It must therefore be settled before the head
 * is written.
 */
#include "exchange.h"

#include <limits>

#include "api_error.h"
#include "connection.h"

#include <QByteArray>

namespace velmo::server::http {

namespace {

// A refused request's body is read and dropped, keeping the connection, up to this.
constexpr std::uint64_t kDroppableBody = 64 * 1024;

std::string percentDecoded(std::string_view text, bool plusIsSpace)
{
    QByteArray bytes(text.data(), qsizetype(text.size()));
    // Done before percent decoding, so an encoded plus survives: "a+b%2Bc" becomes "a b+c".
    if (plusIsSpace)
        bytes.replace('+', ' ');
    return QByteArray::fromPercentEncoding(bytes).toStdString();
}

} // namespace

Exchange::Exchange(std::shared_ptr<Connection> connection, RequestParser &parser, QString clientAddress)
    : m_connection(std::move(connection)), m_parser(parser), m_clientAddress(std::move(clientAddress))
{
    const auto target = m_parser.get().target();
    const std::string_view full(target.data(), target.size());
    const std::size_t question = full.find('?');
    m_path = percentDecoded(full.substr(0, question), false);
    // Kept encoded, because decoding first would let a "%26" inside a value split it like a real
    // "&".
    if (question != std::string_view::npos)
        m_query = std::string(full.substr(question + 1));
    // Version 11 is HTTP/1.1; an older client is closed after the answer even if it asks for
    // keep-alive.
    if (m_parser.get().version() < 11 || !m_parser.get().keep_alive())
        m_keepAlive = false;
}

// Returns the first pair whose decoded name matches, with or without "=". The view points into
// m_query and is valid only while this object lives.
std::optional<std::string_view> Exchange::queryPair(std::string_view name) const
{
    std::string_view rest = m_query;
    while (!rest.empty()) {
        const std::size_t amp = rest.find('&');
        const std::string_view pair = rest.substr(0, amp);
        const std::size_t equals = pair.find('=');
        if (percentDecoded(pair.substr(0, equals), true) == name)
            return pair;
        if (amp == std::string_view::npos)
            break;
        rest.remove_prefix(amp + 1);
    }
    return std::nullopt;
}

bool Exchange::hasQuery(std::string_view name) const
{
    return queryPair(name).has_value();
}

// A missing name and a name without "=" both give a null string; hasQuery tells them apart. For
// "?a&b=1", query("a") is null although hasQuery("a") is true.
QString Exchange::query(std::string_view name) const
{
    const std::optional<std::string_view> pair = queryPair(name);
    const std::size_t equals = pair ? pair->find('=') : std::string_view::npos;
    return equals == std::string_view::npos ? QString()
                                            : QString::fromStdString(percentDecoded(pair->substr(equals + 1), true));
}

std::string Exchange::header(std::string_view name) const
{
    const auto found = m_parser.get().find(boost::beast::string_view(name.data(), name.size()));
    if (found == m_parser.get().end())
        return {};
    return std::string(found->value());
}

bool Exchange::hasHeader(std::string_view name) const
{
    return m_parser.get().find(boost::beast::string_view(name.data(), name.size())) != m_parser.get().end();
}

QString Exchange::bearerToken() const
{
    const std::string value = header("Authorization");
    static const std::string prefix = "Bearer ";
    // The prefix must match exactly, including case, and at least one character must follow it.
    if (value.size() <= prefix.size() || value.compare(0, prefix.size(), prefix) != 0)
        return {};
    return QString::fromStdString(value.substr(prefix.size()));
}

void Exchange::setBodyLimit(std::uint64_t limit)
{
    m_bodyLimit = limit;
    // A chunked body is counted by the parser, which stops at the limit; an
    // announced length was checked against it already.
    if (m_parser.chunked())
        m_parser.body_limit(limit);
}

std::optional<std::uint64_t> Exchange::announcedLength() const
{
    const auto length = m_parser.content_length();
    return length ? std::optional<std::uint64_t>(*length) : std::nullopt;
}

// Zero once the body is complete, nullopt when the rest cannot be known, as with a chunked body.
std::optional<std::uint64_t> Exchange::bodyLeft() const
{
    if (m_parser.is_done())
        return 0;
    const auto length = m_parser.content_length_remaining();
    if (!length || m_parser.chunked())
        return std::nullopt;
    return *length;
}

bool Exchange::bodyLeftIsSmall() const
{
    const auto left = bodyLeft();
    // An unknown rest counts as not small, so an unfinished chunked body leads to closing.
    return left && *left <= kDroppableBody;
}

asio::awaitable<std::string> Exchange::bodyPart()
{
    // Created at the first read because the rate window starts at construction; time a handler
    // spends before reading is not held against the peer.
    if (!m_rate)
        m_rate.emplace(m_connection->settings().bodyWindow, m_connection->settings().bodyWindowBytes);
    // Refuses an announced length before reading any of it. m_keepAlive is left alone, so the size
    // of the rest decides when the answer is sent.
    if (m_parser.content_length() && *m_parser.content_length() > m_bodyLimit)
        throw ApiError::tooLarge(QStringLiteral("The request is too large"));
    std::string part;
    try {
        part = co_await m_connection->readBodyPart(m_parser, *m_rate);
    } catch (const MalformedRequest &malformed) {
        if (malformed.error != bhttp::error::body_limit)
            throw;
        // The parser stopped in the middle of the body, so the start of a next request can no
        // longer be found on this connection.
        m_keepAlive = false;
        throw ApiError::tooLarge(QStringLiteral("The request is too large"));
    }
    m_bodyRead += part.size();
    co_return part;
}

asio::awaitable<std::string> Exchange::body()
{
    std::string whole;
    while (true) {
        std::string part = co_await bodyPart();
        // An empty part means the body is complete; bodyPart does not return one earlier.
        if (part.empty())
            break;
        whole += part;
    }
    co_return whole;
}

asio::awaitable<void> Exchange::dropRestOfBody()
{
    // Without raising this, bodyPart would throw tooLarge again for the very body being dropped.
    // The minimum rate still applies.
    m_bodyLimit = UINT64_MAX;
    m_parser.body_limit(std::numeric_limits<std::uint64_t>::max()); // not boost::none: see Session::run
    while (true) {
        const std::string part = co_await bodyPart();
        if (part.empty())
            break;
    }
}

asio::awaitable<void> Exchange::sendHead(Answer head)
{
    // Set before the write, so an answer that fails halfway still counts as begun and is not
    // followed by a second one.
    m_answered = true;
    if (!m_parser.is_done() && !bodyLeftIsSmall())
        m_keepAlive = false; // never read a large body nobody wants
    if (!m_keepAlive)
        head.fields.set(bhttp::field::connection, "close");
    co_await m_connection->write(head.head());
}

asio::awaitable<void> Exchange::send(Answer answer)
{
    answer.fields.set(bhttp::field::content_length, std::to_string(answer.body.size()));
    m_answered = true;
    // With 10 KB unread the connection may be kept; with 1 MB it is closed, as reading that much
    // would cost more than a new connection.
    if (!m_parser.is_done() && !bodyLeftIsSmall())
        m_keepAlive = false;
    if (!m_keepAlive)
        answer.fields.set(bhttp::field::connection, "close");
    // Built after the last field is set. Both head and answer live in this frame, so the buffers
    // stay valid until the write ends.
    const std::string head = answer.head();
    std::vector<asio::const_buffer> buffers;
    buffers.push_back(asio::buffer(head));
    buffers.push_back(asio::buffer(answer.body));
    co_await m_connection->write(std::move(buffers));
}

// Sends raw bytes without framing, so the head must already describe the body's length. The data
// must stay valid until this completes.
asio::awaitable<void> Exchange::sendPart(const char *data, std::size_t size)
{
    std::vector<asio::const_buffer> buffers(1, asio::buffer(data, size));
    co_await m_connection->write(std::move(buffers));
}

asio::awaitable<void> Exchange::sendChunk(std::string_view data)
{
    // A chunk of size zero would mark the end of the body and cut the answer short.
    if (data.empty())
        co_return;
    // Coroutine frames keep no arrays (GCC 12 cannot copy them into the frame).
    std::string sizeLine(24, '\0');
    // The size is in hexadecimal: 300 bytes give "12c" and a line end. The resize cuts the string
    // to what was printed, dropping the unused zeros.
    sizeLine.resize(std::size_t(std::snprintf(sizeLine.data(), sizeLine.size(), "%zx\r\n", data.size())));
    const std::string end = "\r\n";
    std::vector<asio::const_buffer> buffers;
    buffers.push_back(asio::buffer(sizeLine));
    buffers.push_back(asio::buffer(data.data(), data.size()));
    buffers.push_back(asio::buffer(end));
    co_await m_connection->write(std::move(buffers));
}

asio::awaitable<void> Exchange::endChunks()
{
    // The zero-size chunk and the empty line after it end the body; no chunk may follow.
    const std::string last = "0\r\n\r\n";
    co_await m_connection->write(last);
}

} // namespace velmo::server::http

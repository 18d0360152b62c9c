#pragma once

#include "answer.h"
#include "body_rate.h"
#include "request_parser.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velmo::server::http {

class Connection;

// One request and its answer, as a route's handler sees them. The body is
// read only when the handler asks for it, within the route's limit; the answer
// goes out whole, or as a head followed by parts (downloads) or chunks (event
// streams).
class Exchange {
public:
    Exchange(std::shared_ptr<Connection> connection, RequestParser &parser, QString clientAddress);

    // The request.
    bhttp::verb method() const { return m_parser.get().method(); }
    // The path, percent-decoded, without the query.
    const std::string &path() const { return m_path; }
    // A query parameter, decoded ("+" is a space); empty when absent.
    QString query(std::string_view name) const;
    bool hasQuery(std::string_view name) const;
    std::string header(std::string_view name) const;
    bool hasHeader(std::string_view name) const;
    // Where the request came from (see clientAddressOf).
    const QString &clientAddress() const { return m_clientAddress; }
    // The signed-in account, for routes that want one (checked before the body).
    const QString &caller() const { return m_caller; }
    void setCaller(QString uid) { m_caller = std::move(uid); }
    // The bearer token of the Authorization header, or "".
    QString bearerToken() const;

    // The body's limit in bytes; a larger body is refused with 413.
    void setBodyLimit(std::uint64_t limit);
    std::optional<std::uint64_t> announcedLength() const;
    // The whole body.
    asio::awaitable<std::string> body();
    // The next piece of the body; "" at its end.
    asio::awaitable<std::string> bodyPart();
    bool bodyComplete() const { return m_parser.is_done(); }
    // Reads and drops what is left of a body nobody wanted (only ever a small
    // one: a larger one closes the connection instead).
    asio::awaitable<void> dropRestOfBody();
    // Body bytes that may still come: the rest of an announced length, or
    // nullopt when it is not known (chunked).
    std::optional<std::uint64_t> bodyLeft() const;

    // The answer, whole.
    asio::awaitable<void> send(Answer answer);
    // The head of an answer whose body follows with sendPart (Content-Length
    // set) or sendChunk (chunked).
    asio::awaitable<void> sendHead(Answer head);
    asio::awaitable<void> sendPart(const char *data, std::size_t size);
    asio::awaitable<void> sendChunk(std::string_view data);
    asio::awaitable<void> endChunks();
    bool answered() const { return m_answered; }
    // The connection ends after this exchange.
    void closeAfterwards() { m_keepAlive = false; }
    bool keepAlive() const { return m_keepAlive; }

    const std::shared_ptr<Connection> &connection() const { return m_connection; }
    RequestParser &parser() { return m_parser; }

private:
    // The first "name=value" (or bare "name") of the query whose decoded name is name.
    std::optional<std::string_view> queryPair(std::string_view name) const;
    // Whether what is left of the body is small enough to read and drop, so
    // that the connection serves the next request.
    bool bodyLeftIsSmall() const;

    const std::shared_ptr<Connection> m_connection;
    RequestParser &m_parser;
    const QString m_clientAddress;
    std::string m_path;
    std::string m_query;
    QString m_caller;
    std::uint64_t m_bodyLimit = 0;
    std::uint64_t m_bodyRead = 0;
    std::optional<BodyRate> m_rate;
    bool m_answered = false;
    bool m_keepAlive = true;
};

} // namespace velmo::server::http

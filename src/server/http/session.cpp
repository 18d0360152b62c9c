/*
 * Runs the request loop of one connection: the handshake once, then for each request the head, the
 * checks, the handler and the answer. run() owns the loop and the parser, and serveOne() takes one
 * request through and tells whether another may follow. Socket errors and malformed input travel
 * up to run() and end the connection, while other exceptions from a handler become an error answer
 * in serveOne().
 */
#include "session.h"

#include <limits>

#include "api_error.h"
#include "blocking_pool.h"
#include "client_address.h"
#include "connection.h"
#include "exchange.h"
#include "router.h"

#include <boost/algorithm/string/predicate.hpp>

#include <optional>

namespace velmo::server::http {

namespace {

ApiError refusal(int status, const QString &message)
{
    return ApiError(status, kindName(status == 404 ? PlatformError::Kind::NotFound : PlatformError::Kind::Invalid),
                    message);
}

// What the head alone refuses, before any of the body is read.
std::optional<ApiError> refusalFromHead(const RequestParser &parser, const Route *route)
{
    // The framing is checked before the route, so a request with both length headers gets 400 even
    // when its path is unknown.
    const auto &request = parser.get();
    const bool hasEncoding = request.find(bhttp::field::transfer_encoding) != request.end();
    if (hasEncoding && request.find(bhttp::field::content_length) != request.end())
        return refusal(400, QStringLiteral("Transfer-Encoding and Content-Length do not go together"));
    // "Transfer-Encoding: gzip" alone ends up here, since it does not tell where the body ends.
    if (hasEncoding && !parser.chunked())
        return refusal(400, QStringLiteral("Only the chunked transfer encoding is understood"));
    if (!route)
        return refusal(404, QStringLiteral("No such route"));
    if (route->lengthRequired && !parser.content_length())
        return refusal(411, QStringLiteral("The body's length must be given (Content-Length)"));
    // Only an announced length can be judged here. With a bodyLimit of 100, a Content-Length of
    // 101 is refused and 100 passes; a chunked body passes too and meets the limit that serveOne()
    // sets on the exchange.
    if (parser.content_length() && *parser.content_length() > route->bodyLimit)
        return ApiError::tooLarge(QStringLiteral("The request is too large"));
    return std::nullopt;
}

// The answer to bytes that are no request (the connection closes after it).
ApiError malformed(const boost::beast::error_code &error)
{
    if (error == bhttp::error::header_limit)
        return refusal(431, QStringLiteral("The request's header is too large"));
    if (error == bhttp::error::body_limit)
        return ApiError::tooLarge(QStringLiteral("The request is too large"));
    if (error == bhttp::error::bad_transfer_encoding || error == bhttp::error::bad_content_length)
        return refusal(400, QStringLiteral("The body's length is given in conflicting ways"));
    return refusal(400, QStringLiteral("The request is not valid HTTP"));
}

std::string forwardedFor(const RequestParser &parser)
{
    const auto found = parser.get().find("X-Forwarded-For");
    return found == parser.get().end() ? std::string() : std::string(found->value());
}

} // namespace

asio::awaitable<void> Session::serve(std::shared_ptr<Connection> connection, const Router &router,
                                     BlockingPool &blocking)
{
    // The Session lives in this coroutine's frame, which keeps it valid through every suspension
    // of run().
    Session session(std::move(connection), router, blocking);
    co_await session.run();
}

asio::awaitable<void> Session::run()
{
    try {
        co_await m_connection->handshake();
    } catch (const boost::system::system_error &) {
        co_return; // no TLS, or not in time
    }
    for (bool first = true;; first = false) {
        // A parser handles a single message, so each request gets a fresh one.
        RequestParser parser;
        parser.header_limit(std::uint32_t(m_connection->settings().headerLimit));
        // No limit until the route sets its own. Not boost::none: Boost 1.74's
        // parser compares an announced length with the empty optional, and
        // every length is "greater" than that.
        parser.body_limit(std::numeric_limits<std::uint64_t>::max());
        // A catch block cannot contain co_await, so the error is kept here and answered after the
        // try.
        std::optional<ApiError> badRequest;
        try {
            const bool arrived = co_await m_connection->readHead(parser, first);
            if (!arrived)
                break;
            Exchange exchange(m_connection, parser,
                              clientAddressOf(m_connection->peer(), forwardedFor(parser),
                                              m_connection->settings().trustedProxies));
            const bool keepGoing = co_await serveOne(exchange);
            if (!keepGoing)
                break;
        } catch (const MalformedRequest &bad) {
            badRequest = malformed(bad.error);
        } catch (const boost::system::system_error &) {
            break; // the peer left, or a deadline closed the connection
        }
        if (badRequest) {
            try {
                // No Exchange exists in this scope, so the answer is written directly and the
                // fields that Connection: close and the body's size call for are set by hand. A
                // failure to write changes nothing, as the connection ends anyway.
                Answer answer = Answer::error(*badRequest);
                answer.fields.set(bhttp::field::connection, "close");
                answer.fields.set(bhttp::field::content_length, std::to_string(answer.body.size()));
                co_await m_connection->write(answer.head() + answer.body);
                co_await m_connection->closeAfterAnswer();
            } catch (const boost::system::system_error &) {
            }
            break;
        }
    }
    m_connection->close();
}

asio::awaitable<bool> Session::serveOne(Exchange &exchange)
{
    RequestParser &parser = exchange.parser();
    const Route *route = m_router.match(exchange.method(), exchange.path());
    std::optional<Answer> failure;
    const std::optional<ApiError> refused = refusalFromHead(parser, route);
    if (refused) {
        failure = Answer::error(*refused);
    } else {
        // route is not null here, because refusalFromHead() refuses a missing route with 404.
        exchange.setBodyLimit(route->bodyLimit);
        std::exception_ptr broken;
        try {
            if (route->signedIn) {
                const Router::Authenticator &authenticate = m_router.authenticator();
                const QString token = exchange.bearerToken();
                // The job may refer to locals because this coroutine stays suspended, with its
                // frame intact, until the result is back.
                QString caller = co_await m_blocking.run([&authenticate, &token] { return authenticate(token); });
                exchange.setCaller(std::move(caller));
            }
            // Comes after the head and session checks, so a client that waits for this line does
            // not send a body that is refused anyway. Nothing is sent when no body is outstanding.
            if (!exchange.bodyComplete() && boost::iequals(exchange.header("Expect"), "100-continue"))
                co_await m_connection->write(std::string("HTTP/1.1 100 Continue\r\n\r\n"));
            co_await route->handler(exchange);
        } catch (const boost::system::system_error &) {
            // These two kinds are for run() to handle: a system_error drops the connection, a
            // MalformedRequest gets its own answer. They must be caught ahead of the catch-all,
            // which would turn them into ordinary error answers.
            broken = std::current_exception();
        } catch (const MalformedRequest &) {
            broken = std::current_exception();
        } catch (...) {
            failure = Answer::forCurrentException();
        }
        if (broken)
            std::rethrow_exception(broken);
        // A second answer cannot follow one already begun. If 400 of 1000 announced bytes are out,
        // an error answer would be taken for the rest of the body; ending the connection shows the
        // client that it was cut short.
        if (failure && exchange.answered())
            co_return false; // it broke off in the middle of its answer
        // A handler that returns without answering would otherwise leave the client waiting.
        if (!failure && !exchange.answered())
            failure = Answer::error(ApiError(500, kindName(PlatformError::Kind::Internal),
                                             QStringLiteral("The server gave no answer")));
    }
    if (failure)
        co_await exchange.send(std::move(*failure));
    if (!exchange.keepAlive()) {
        co_await m_connection->closeAfterAnswer();
        co_return false;
    }
    // Unread body bytes have to be gone before the next head is read, or they would be parsed as
    // the start of the next request.
    co_await exchange.dropRestOfBody();
    co_return true;
}

} // namespace velmo::server::http

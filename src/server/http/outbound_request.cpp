/*
 * Performs one blocking GET by running a coroutine on a private io_context for a limited time. The
 * URL becomes a Target; fetch() resolves and connects, adds a TLS handshake for https, and leaves
 * the request and the answer to exchange(). Errors inside the coroutine reach the caller through
 * the completion handler, which stores them to be rethrown. Any HTTP status counts as an answer,
 * and redirects are not followed.
 */
#include "outbound_request.h"

#include "asio.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include <openssl/ssl.h>

#include <optional>
#include <stdexcept>

namespace velmo::server::http {

namespace {

namespace beast = boost::beast;
namespace bhttp = boost::beast::http;

struct Target {
    bool secure = false;
    std::string host;
    std::string port;
    std::string path;
};

Target targetOf(const QUrl &url)
{
    Target target;
    target.secure = url.scheme() == QLatin1String("https");
    if (!target.secure && url.scheme() != QLatin1String("http"))
        throw std::runtime_error("not an http(s) address");
    target.host = url.host(QUrl::FullyEncoded).toStdString();
    target.port = std::to_string(url.port(target.secure ? 443 : 80));
    const QString path = url.path(QUrl::FullyEncoded);
    target.path = (path.isEmpty() ? QStringLiteral("/") : path).toStdString();
    if (url.hasQuery())
        target.path += '?' + url.query(QUrl::FullyEncoded).toStdString();
    return target;
}

bhttp::request<bhttp::empty_body> requestFor(const Target &target, const OutboundHeaders &headers)
{
    bhttp::request<bhttp::empty_body> request(bhttp::verb::get, target.path, 11);
    request.set(bhttp::field::host, target.host);
    request.set(bhttp::field::user_agent, "velmo-server");
    // set() replaces a field of the same name, so a caller's header overrides the two above, and
    // of two equal names the last one stays.
    for (const auto &[name, value] : headers)
        request.set(name, value);
    return request;
}

template<typename Stream>
asio::awaitable<OutboundAnswer> exchange(Stream &stream, const Target &target, const OutboundHeaders &headers,
                                         std::size_t maxBody)
{
    // The temporary request lives until the whole co_await expression ends, so it outlasts the
    // write.
    co_await bhttp::async_write(stream, requestFor(target, headers), asio::use_awaitable);
    beast::flat_buffer buffer;
    bhttp::response_parser<bhttp::string_body> parser;
    // A body beyond maxBody makes the read fail instead of growing the string further.
    parser.body_limit(maxBody);
    co_await bhttp::async_read(stream, buffer, parser, asio::use_awaitable);
    co_return OutboundAnswer{int(parser.get().result_int()), std::move(parser.get().body())};
}

// The parameters are taken by value so that the coroutine's frame owns them across suspensions; a
// reference to the caller's temporary Target would dangle.
asio::awaitable<OutboundAnswer> fetch(Target target, OutboundHeaders headers, std::size_t maxBody)
{
    const auto executor = co_await asio::this_coro::executor;
    tcp::resolver resolver(executor);
    const auto endpoints = co_await resolver.async_resolve(target.host, target.port, asio::use_awaitable);
    if (!target.secure) {
        beast::tcp_stream stream(executor);
        co_await stream.async_connect(endpoints, asio::use_awaitable);
        co_return co_await exchange(stream, target, headers, maxBody);
    }
    asio::ssl::context context(asio::ssl::context::tls_client);
    context.set_default_verify_paths();
    context.set_verify_mode(asio::ssl::verify_peer);
    asio::ssl::stream<beast::tcp_stream> stream(executor, context);
    // verify_peer by itself checks the certificate chain only. This callback also requires the
    // certificate to be issued for the host asked for.
    stream.set_verify_callback(asio::ssl::host_name_verification(target.host));
    // Sends the host name in the handshake (SNI), by which a server with several sites picks its
    // certificate. It has to be set before async_handshake().
    if (!SSL_set_tlsext_host_name(stream.native_handle(), target.host.c_str()))
        throw std::runtime_error("cannot name the host for TLS");
    co_await beast::get_lowest_layer(stream).async_connect(endpoints, asio::use_awaitable);
    co_await stream.async_handshake(asio::ssl::stream_base::client, asio::use_awaitable);
    co_return co_await exchange(stream, target, headers, maxBody);
}

} // namespace

OutboundAnswer outboundGet(const QUrl &url, const OutboundHeaders &headers, std::chrono::milliseconds timeout,
                           std::size_t maxBody)
{
    asio::io_context context;
    std::optional<OutboundAnswer> answer;
    std::exception_ptr failure;
    // targetOf() is evaluated before the coroutine is spawned, so an unsupported scheme throws
    // straight to the caller.
    asio::co_spawn(context, fetch(targetOf(url), headers, maxBody),
                   [&answer, &failure](std::exception_ptr error, OutboundAnswer result) {
                       failure = error;
                       if (!error)
                           answer = std::move(result);
                   });
    // Returns as soon as the coroutine has ended, or when the time is up. In the second case
    // neither failure nor answer is set, which is how a timeout is recognised below.
    context.run_for(timeout);
    if (failure)
        std::rethrow_exception(failure);
    if (!answer)
        throw std::runtime_error("no answer in time");
    return *answer;
}

} // namespace velmo::server::http

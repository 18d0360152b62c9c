#pragma once

#include <QUrl>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace velmo::server::http {

// The server's own calls out (the identity provider): one GET to an http(s)
// address, with TLS verified against the system's authorities and the whole
// exchange (name lookup, connection, handshake, request and answer) bounded by
// timeout. It blocks the calling thread: run it on the blocking pool.
struct OutboundAnswer {
    int status = 0;
    std::string body;
};

using OutboundHeaders = std::vector<std::pair<std::string, std::string>>;

// Throws std::runtime_error when the address cannot be reached, the answer is
// no HTTP or larger than maxBody, or the time passed.
OutboundAnswer outboundGet(const QUrl &url, const OutboundHeaders &headers, std::chrono::milliseconds timeout,
                           std::size_t maxBody = 1024 * 1024);

} // namespace velmo::server::http

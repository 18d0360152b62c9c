#pragma once

#include "asio.h"
#include "request_parser.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo::server::http {

class Exchange;

// What a route wants before its handler runs, and the handler.
struct Route {
    using Handler = std::function<asio::awaitable<void>(Exchange &)>;

    bhttp::verb method = bhttp::verb::get;
    std::string path;
    // The path is a prefix ("/v1/files/" matches "/v1/files/a/b/c").
    bool prefix = false;
    // A live session in the Authorization header, checked before any of the
    // body is read (Exchange::caller() holds the account).
    bool signedIn = false;
    // The largest body it takes; a larger announced one is refused from its headers.
    std::uint64_t bodyLimit = 0;
    // The body's length must be announced (411 otherwise).
    bool lengthRequired = false;
    Handler handler;
};

// The routes, and the session check the routes that want one share.
class Router {
public:
    // Returns the uid of a live session for a bearer token; throws ApiError(401)
    // otherwise. Runs on the blocking pool.
    using Authenticator = std::function<QString(const QString &token)>;

    void add(Route route) { m_routes.push_back(std::move(route)); }
    void setAuthenticator(Authenticator authenticator) { m_authenticator = std::move(authenticator); }
    const Authenticator &authenticator() const { return m_authenticator; }

    // The route for a method and a decoded path, or null.
    const Route *match(bhttp::verb method, std::string_view path) const;

private:
    std::vector<Route> m_routes;
    Authenticator m_authenticator;
};

} // namespace velmo::server::http

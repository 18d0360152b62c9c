/*
 * Picks the first fitting route in the order of adding, so a specific route has to be added before
 * a prefix that covers it.
 */
#include "router.h"

namespace velmo::server::http {

const Route *Router::match(bhttp::verb method, std::string_view path) const
{
    for (const Route &route : m_routes) {
        if (route.method != method)
            continue;
        // A prefix needs something after it: "/v1/files/" matches "/v1/files/a" but not itself.
        const bool matches = route.prefix ? path.size() > route.path.size() && path.substr(0, route.path.size()) == route.path
                                          : path == route.path;
        if (matches)
            return &route;
    }
    return nullptr;
}

} // namespace velmo::server::http

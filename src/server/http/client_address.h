#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

#include <string_view>

namespace velmo::server::http {

// The address a request came from. A peer's X-Forwarded-For is believed only
// when the peer is one of the trusted proxies: then the client is the
// right-most address in it that is not itself a trusted proxy (the addresses
// left of it were written by the client and prove nothing). Otherwise the peer
// is the client, whatever the header says.
QString clientAddressOf(const QHostAddress &peer, std::string_view forwardedFor,
                        const QList<QHostAddress> &trustedProxies);

} // namespace velmo::server::http

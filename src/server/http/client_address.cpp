/*
 * Works out the client's address from the peer and the X-Forwarded-For hops, comparing IPv4
 * addresses in one form throughout.
 */
#include "client_address.h"

#include <QByteArray>
#include <QList>

namespace velmo::server::http {

namespace {

// IPv4 peers of a dual-stack socket come as ::ffff:a.b.c.d.
QHostAddress plain(const QHostAddress &address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4) : address;
}

bool isTrusted(const QHostAddress &address, const QList<QHostAddress> &trusted)
{
    // Both sides are normalised, so a proxy listed in IPv4 form matches a peer that arrives in
    // mapped form.
    const QHostAddress candidate = plain(address);
    for (const QHostAddress &proxy : trusted) {
        if (plain(proxy) == candidate)
            return true;
    }
    return false;
}

} // namespace

QString clientAddressOf(const QHostAddress &peer, std::string_view forwardedFor,
                        const QList<QHostAddress> &trustedProxies)
{
    const QHostAddress direct = plain(peer);
    if (forwardedFor.empty() || !isTrusted(direct, trustedProxies))
        return direct.toString();
    const QList<QByteArray> hops = QByteArray(forwardedFor.data(), qsizetype(forwardedFor.size())).split(',');
    // Read from the right, nearest hop first. With P and Q listed as proxies and P as the peer,
    // "X, C, Q" skips Q and returns C; X is never looked at.
    for (auto hop = hops.crbegin(); hop != hops.crend(); ++hop) {
        const QHostAddress address(QString::fromLatin1(hop->trimmed()));
        if (address.isNull())
            return direct.toString(); // a hop that is no address: believe nothing left of it
        if (!isTrusted(address, trustedProxies))
            return plain(address).toString();
    }
    // Every hop was a listed proxy, so the peer itself is the answer.
    return direct.toString();
}

} // namespace velmo::server::http

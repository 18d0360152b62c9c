#pragma once

#include <QHostAddress>
#include <QList>

#include <chrono>
#include <cstdint>

namespace velmo::server::http {

// How long a peer may take and how much it may hold: every read and write of
// the HTTP layer runs under one of these deadlines.
struct TransportSettings {
    int ioThreads = 2;
    // Blocking work (the database): threads, and work that may wait for one.
    int blockingThreads = 16;
    int maxQueued = 256;
    int maxConnections = 10000;
    int maxConnectionsPerAddress = 64;
    std::size_t headerLimit = 16 * 1024;                // request line and every header together
    std::chrono::milliseconds headerTimeout{10000};     // from the first byte of a request to its last header
    std::chrono::milliseconds idleTimeout{30000};       // a kept-alive connection waiting for its next request
    std::chrono::milliseconds writeTimeout{30000};      // one write; a peer that does not read is dropped
    std::chrono::milliseconds bodyWindow{10000};        // every body arrives at no less than
    std::uint64_t bodyWindowBytes = 16 * 1024;          // this many bytes per window
    // Peers whose X-Forwarded-For is believed.
    QList<QHostAddress> trustedProxies;
};

} // namespace velmo::server::http

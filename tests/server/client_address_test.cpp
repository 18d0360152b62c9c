/*
 * Checks how the address a request is attributed to follows from the socket's peer and the
 * forwarded-for text. Each row of a table runs as its own test against one fixed list of trusted
 * proxies, and the answer is compared as text. The rows pin one rule: the header counts only when
 * the peer is trusted, and is then read from its right end past trusted hops.
 */
#include "http/client_address.h"

#include <gtest/gtest.h>

using velmo::server::http::clientAddressOf;

namespace {

struct AddressCase {
    const char *name;
    const char *peer;
    const char *forwardedFor;
    const char *expected;
};

// GoogleTest finds this by argument-dependent lookup, so a failing case prints its name rather
// than the struct's raw bytes.
void PrintTo(const AddressCase &c, std::ostream *os) { *os << c.name; }

// The proxies trusted in every case: a load balancer and a second hop behind it.
const QList<QHostAddress> kTrusted{QHostAddress(QStringLiteral("10.0.0.1")), QHostAddress(QStringLiteral("10.0.0.2")),
                                   QHostAddress(QStringLiteral("fd00::1"))};

const AddressCase kCases[] = {
    {"DirectPeerWithoutHeader", "203.0.113.7", "", "203.0.113.7"},
    {"DirectPeerClaimingAnotherAddress", "203.0.113.7", "198.51.100.1", "203.0.113.7"},
    {"TrustedProxyWithoutHeader", "10.0.0.1", "", "10.0.0.1"},
    {"TrustedProxyNamingTheClient", "10.0.0.1", "198.51.100.1", "198.51.100.1"},
    {"ClientPrefixingALie", "10.0.0.1", "6.6.6.6, 198.51.100.1", "198.51.100.1"},
    {"TwoTrustedHops", "10.0.0.1", "198.51.100.1, 10.0.0.2", "198.51.100.1"},
    {"OnlyTrustedHops", "10.0.0.1", "10.0.0.2", "10.0.0.1"},
    {"GarbageHop", "10.0.0.1", "198.51.100.1, not-an-address", "10.0.0.1"},
    {"MappedIpv4Peer", "::ffff:10.0.0.1", "198.51.100.1", "198.51.100.1"},
    {"MappedIpv4Untrusted", "::ffff:203.0.113.7", "198.51.100.1", "203.0.113.7"},
    {"Ipv6Proxy", "fd00::1", "2001:db8::5", "2001:db8::5"},
    {"SpacesAroundHops", "10.0.0.1", "  198.51.100.1 ,  10.0.0.2 ", "198.51.100.1"},
};

class ClientAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(ClientAddress, ComesFromTheHeaderOnlyThroughTrustedProxies)
{
    const AddressCase &c = GetParam();
    EXPECT_EQ(clientAddressOf(QHostAddress(QString::fromLatin1(c.peer)), c.forwardedFor, kTrusted),
              QString::fromLatin1(c.expected));
}

// The names become test name suffixes, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Http, ClientAddress, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<AddressCase> &info) { return std::string(info.param.name); });

} // namespace

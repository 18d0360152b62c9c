// The HTTP layer against hostile and broken peers: connections that say
// nothing or drip, bodies too large or sent in conflicting ways, byte ranges,
// limits per address and the event-stream slots of desktops that went away.
// Deadlines are short in these servers' settings, so tests wait for the server
// to close a socket rather than for a length of time.

#include "server_harness.h"
#include "sse_reader.h"

#include "support/test_support.h"

#include <QCborMap>
#include <QCborValue>
#include <QTcpSocket>

#include <httplib.h>

#include <functional>
#include <memory>
#include <vector>

using namespace velmo;

namespace {

// Long enough for a loaded machine; every wait ends as soon as its condition holds.
constexpr int kPatience = 20000;

// A raw HTTP/1.1 connection on loopback, driven byte by byte. from: the local
// address to connect from (any of 127.0.0.0/8), so that a test can be several peers.
class RawClient {
public:
    explicit RawClient(const QUrl &server, const QString &from = QStringLiteral("127.0.0.1"))
    {
        m_socket.bind(QHostAddress(from));
        m_socket.connectToHost(server.host(), quint16(server.port()));
        m_connected = test::waitUntil([this] { return m_socket.state() == QAbstractSocket::ConnectedState
                                                     || m_socket.state() == QAbstractSocket::UnconnectedState; },
                                      kPatience)
            && m_socket.state() == QAbstractSocket::ConnectedState;
    }

    bool connected() const { return m_connected; }
    void send(const QByteArray &bytes)
    {
        m_socket.write(bytes);
        m_socket.flush();
    }

    // Waits for one whole answer (its head and Content-Length bytes of body);
    // returns its status, or 0 when the connection ended first.
    int readAnswer()
    {
        const bool complete = test::waitUntil(
            [this] {
                collect();
                return answerComplete() || m_socket.state() == QAbstractSocket::UnconnectedState;
            },
            kPatience);
        collect();
        if (!complete || !answerComplete())
            return 0;
        return m_received.mid(9, 3).toInt();
    }
    QByteArray header(const QByteArray &name) const
    {
        const qsizetype end = m_received.indexOf("\r\n\r\n");
        for (const QByteArray &line : m_received.left(end).split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
                return line.mid(colon + 1).trimmed();
        }
        return {};
    }
    QByteArray body() const { return m_received.mid(m_received.indexOf("\r\n\r\n") + 4); }
    // Forgets the answer read, for the next request on this connection.
    void clear() { m_received.clear(); }

    // Waits until the server has closed the connection.
    bool waitClosed()
    {
        return test::waitUntil(
            [this] {
                collect();
                return m_socket.state() == QAbstractSocket::UnconnectedState;
            },
            kPatience);
    }
    bool isOpen()
    {
        collect();
        return m_socket.state() == QAbstractSocket::ConnectedState;
    }
    QByteArray received() const { return m_received; }
    void close() { m_socket.abort(); }

private:
    void collect() { m_received += m_socket.readAll(); }
    bool answerComplete() const
    {
        const qsizetype end = m_received.indexOf("\r\n\r\n");
        if (end < 0)
            return false;
        return m_received.size() - end - 4 >= header("Content-Length").toLongLong();
    }

    QTcpSocket m_socket;
    bool m_connected = false;
    QByteArray m_received;
};

QByteArray head(const QByteArray &requestLine, const QList<QByteArray> &fields)
{
    QByteArray out = requestLine + "\r\nHost: 127.0.0.1\r\n";
    for (const QByteArray &field : fields)
        out += field + "\r\n";
    return out + "\r\n";
}

QString signIn(const QUrl &server, const QString &email)
{
    httplib::Client client(server.host().toStdString(), server.port());
    const QCborMap body{{QStringLiteral("email"), email}, {QStringLiteral("password"), test::kSeededPassword}};
    const auto answer = client.Post("/v1/auth/sign-in", body.toCborValue().toCbor().toStdString(), "application/cbor");
    if (!answer || answer->status != 200)
        return {};
    return QCborValue::fromCbor(QByteArray::fromStdString(answer->body)).toMap().value(QStringLiteral("token")).toString();
}

int healthStatus(const QUrl &server, const QString &from = QStringLiteral("127.0.0.1"))
{
    RawClient client(server, from);
    if (!client.connected())
        return 0;
    client.send(head("GET /health HTTP/1.1", {}));
    return client.readAnswer();
}

class Transport : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (test::testPostgres().isEmpty())
            return;
        s_database = std::make_unique<test::TestDatabase>();
        // A server makes the schema before the account goes in.
        const test::ServerProcess schema(*s_database);
        test::seedAccount(*s_database, QStringLiteral("alice"), QStringLiteral("alice@example.com"));
    }
    static void TearDownTestSuite() { s_database.reset(); }

    void SetUp() override { VELMO_REQUIRE_POSTGRES(); }

    // A server of its own with these settings (INI lines).
    static std::unique_ptr<test::ServerProcess> startServer(const QString &settings)
    {
        auto server = std::make_unique<test::ServerProcess>(*s_database, settings);
        EXPECT_TRUE(server->isListening()) << server->output().toStdString();
        return server;
    }

    static QByteArray bearer(const QUrl &server)
    {
        const QString token = signIn(server, QStringLiteral("alice@example.com"));
        EXPECT_FALSE(token.isEmpty());
        return "Authorization: Bearer " + token.toLatin1();
    }

    static std::unique_ptr<test::TestDatabase> s_database;
};

std::unique_ptr<test::TestDatabase> Transport::s_database;

// A peer that holds a connection without finishing its request.
struct HeldConnection {
    const char *name;
    // What it sends, then nothing more (given the session header of a signed-in account).
    std::function<QByteArray(const QByteArray &bearer)> start;
};

void PrintTo(const HeldConnection &c, std::ostream *os) { *os << c.name; }

const HeldConnection kHeld[] = {
    {"Idle", [](const QByteArray &) { return QByteArray(); }},
    {"SlowHeader", [](const QByteArray &) { return QByteArray("GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: a"); }},
    {"SlowBody",
     [](const QByteArray &) {
         return head("POST /v1/auth/sign-in HTTP/1.1", {"Content-Type: application/cbor", "Content-Length: 4000"}) + "\xa2";
     }},
    {"SlowUpload",
     [](const QByteArray &bearer) {
         return head("POST /v1/files?folder=f&name=slow.bin HTTP/1.1",
                     {bearer, "Content-Type: application/octet-stream", "Content-Length: 1048576"})
             + QByteArray(100, 'x');
     }},
};

class HeldConnections : public Transport, public ::testing::WithParamInterface<HeldConnection> {};

// Many held connections take no thread each: /health is answered while all of
// them are still open (a thread-per-connection server answers only once it
// drops some of them).
TEST_P(HeldConnections, LeaveHealthAnsweredWhileTheyAreOpen)
{
    const auto server = startServer(QStringLiteral("[connections]\nmaxPerAddress = 200\n"));
    const QByteArray session = bearer(server->url());
    const int count = std::string(GetParam().name) == "SlowUpload" ? 8 : 48;
    std::vector<std::unique_ptr<RawClient>> held;
    for (int i = 0; i < count; ++i) {
        held.push_back(std::make_unique<RawClient>(server->url()));
        ASSERT_TRUE(held.back()->connected());
        held.back()->send(GetParam().start(session));
    }
    EXPECT_EQ(healthStatus(server->url()), 200);
    for (auto &client : held)
        EXPECT_TRUE(client->isOpen()) << "answered only after the server dropped held connections";
}

// Each one is closed by the server once its deadline passes (one second here),
// and nothing of it is answered as if it were complete.
TEST_P(HeldConnections, AreClosedByTheServerAfterTheirDeadline)
{
    const auto server = startServer(QStringLiteral(
        "[connections]\nheaderSeconds = 1\nidleSeconds = 1\nbodyWindowSeconds = 1\nbodyWindowBytes = 1024\n"));
    RawClient client(server->url());
    ASSERT_TRUE(client.connected());
    client.send(GetParam().start(bearer(server->url())));
    EXPECT_TRUE(client.waitClosed());
    EXPECT_FALSE(client.received().startsWith("HTTP/1.1 200")) << client.received().toStdString();
    EXPECT_EQ(healthStatus(server->url()), 200);
}

INSTANTIATE_TEST_SUITE_P(Server, HeldConnections, ::testing::ValuesIn(kHeld),
                         [](const ::testing::TestParamInfo<HeldConnection> &info) { return std::string(info.param.name); });

// A request refused from its head alone: the answer comes without the body
// being sent, and the connection closes rather than read what follows.
struct RefusedHead {
    const char *name;
    QByteArray requestLine;
    QList<QByteArray> fields;
    bool signedIn;
    int status;
};

void PrintTo(const RefusedHead &c, std::ostream *os) { *os << c.name; }

const QByteArray kHuge = "Content-Length: 209715200"; // 200 MiB
const QByteArray kUnderUploadLimit = "Content-Length: 5242880"; // 5 MiB

const RefusedHead kRefused[] = {
    {"HugeSignIn", "POST /v1/auth/sign-in HTTP/1.1", {kHuge}, false, 413},
    {"HugeSignUp", "POST /v1/auth/sign-up HTTP/1.1", {kHuge}, false, 413},
    {"HugeGoogle", "POST /v1/auth/google HTTP/1.1", {kHuge}, false, 413},
    {"HugeSignOut", "POST /v1/auth/sign-out HTTP/1.1", {kHuge}, false, 413},
    {"HugeBatch", "POST /v1/documents/batch HTTP/1.1", {kHuge}, false, 413},
    {"HugeBatchSignedIn", "POST /v1/documents/batch HTTP/1.1", {kHuge}, true, 413},
    {"HugeList", "POST /v1/documents/list HTTP/1.1", {kHuge}, false, 413},
    {"HugeQuery", "POST /v1/documents/query HTTP/1.1", {kHuge}, false, 413},
    {"HugeUserProjects", "POST /v1/documents/user-projects HTTP/1.1", {kHuge}, false, 413},
    {"HugeFileAddress", "POST /v1/files/address HTTP/1.1", {kHuge}, false, 413},
    {"HugeFileMetadata", "POST /v1/files/metadata HTTP/1.1", {kHuge}, false, 413},
    {"HugeUpload", "POST /v1/files?folder=f&name=a HTTP/1.1", {kHuge}, true, 413},
    {"HugeHealth", "GET /health HTTP/1.1", {kHuge}, false, 413},
    {"HugeUnknownRoute", "POST /v1/nothing HTTP/1.1", {kHuge}, false, 404},
    {"BatchWithoutSession", "POST /v1/documents/batch HTTP/1.1", {"Content-Length: 1048576"}, false, 401},
    {"ListWithoutSession", "POST /v1/documents/list HTTP/1.1", {"Content-Length: 1048576"}, false, 401},
    {"UploadWithoutSession", "POST /v1/files?folder=f&name=a HTTP/1.1", {kUnderUploadLimit}, false, 401},
    {"UploadWithoutLength", "POST /v1/files?folder=f&name=a HTTP/1.1", {"Transfer-Encoding: chunked"}, true, 411},
    {"ChunkedAndLength", "POST /v1/auth/sign-in HTTP/1.1", {"Transfer-Encoding: chunked", "Content-Length: 5"}, false,
     400},
    {"LengthAndChunked", "POST /v1/auth/sign-in HTTP/1.1", {"Content-Length: 5", "Transfer-Encoding: chunked"}, false,
     400},
    {"LengthAndIdentity", "POST /v1/documents/batch HTTP/1.1", {"Content-Length: 5", "Transfer-Encoding: identity"},
     true, 400},
    {"TwoLengths", "POST /v1/auth/sign-in HTTP/1.1", {"Content-Length: 5", "Content-Length: 6"}, false, 400},
    {"HeaderTooLarge", "GET /health HTTP/1.1", {"X-Filler: " + QByteArray(20000, 'a')}, false, 431},
};

class RefusedFromTheHead : public Transport, public ::testing::WithParamInterface<RefusedHead> {
protected:
    static void SetUpTestSuite()
    {
        Transport::SetUpTestSuite();
        if (s_database)
            s_server = std::make_unique<test::ServerProcess>(*s_database, QStringLiteral("[limits]\nuploadBytes = 8388608\n"));
    }
    static void TearDownTestSuite()
    {
        s_server.reset();
        Transport::TearDownTestSuite();
    }
    static std::unique_ptr<test::ServerProcess> s_server;
};

std::unique_ptr<test::ServerProcess> RefusedFromTheHead::s_server;

TEST_P(RefusedFromTheHead, IsAnsweredWithoutReadingTheBodyAndClosed)
{
    const RefusedHead &c = GetParam();
    ASSERT_TRUE(s_server->isListening());
    QList<QByteArray> fields = c.fields;
    fields.append("Content-Type: application/cbor");
    if (c.signedIn)
        fields.append(bearer(s_server->url()));
    RawClient client(s_server->url());
    ASSERT_TRUE(client.connected());
    client.send(head(c.requestLine, fields));
    EXPECT_EQ(client.readAnswer(), c.status) << client.received().toStdString();
    const QCborMap reason = QCborValue::fromCbor(client.body()).toMap();
    EXPECT_FALSE(reason.value(QStringLiteral("message")).toString().isEmpty()) << client.received().toStdString();
    EXPECT_EQ(client.header("Connection"), "close");
    EXPECT_TRUE(client.waitClosed()) << "the server waits for a body it does not want";
    EXPECT_EQ(healthStatus(s_server->url()), 200);
}

INSTANTIATE_TEST_SUITE_P(Server, RefusedFromTheHead, ::testing::ValuesIn(kRefused),
                         [](const ::testing::TestParamInfo<RefusedHead> &info) { return std::string(info.param.name); });

// Downloads with Range: one span at most, never more than the file, 416 past its end.
struct RangeCase {
    const char *name;
    QByteArray range; // "" sends none
    int status;
    QByteArray contentRange;
    int first; // of the bytes that come back
    int length;
};

void PrintTo(const RangeCase &c, std::ostream *os) { *os << c.name; }

QByteArray manyWholeRanges()
{
    QByteArray out = "bytes=0-999";
    for (int i = 0; i < 665; ++i)
        out += ",0-999";
    return out;
}

const RangeCase kRanges[] = {
    {"NoRange", "", 200, "", 0, 1000},
    {"FirstHundred", "bytes=0-99", 206, "bytes 0-99/1000", 0, 100},
    {"OpenEnded", "bytes=900-", 206, "bytes 900-999/1000", 900, 100},
    {"EndPastTheFile", "bytes=990-5000", 206, "bytes 990-999/1000", 990, 10},
    {"LastTen", "bytes=-10", 206, "bytes 990-999/1000", 990, 10},
    {"SuffixLargerThanTheFile", "bytes=-5000", 206, "bytes 0-999/1000", 0, 1000},
    {"TwoRangesMerged", "bytes=0-9,20-29", 206, "bytes 0-29/1000", 0, 30},
    {"OverlappingAndUnordered", "bytes=500-599, 100-199, 150-520", 206, "bytes 100-599/1000", 100, 500},
    {"ManyWholeRanges", manyWholeRanges(), 206, "bytes 0-999/1000", 0, 1000},
    {"OneInsideOnePast", "bytes=5000-6000,10-19", 206, "bytes 10-19/1000", 10, 10},
    {"StartAtTheEnd", "bytes=1000-", 416, "bytes */1000", 0, 0},
    {"PastTheEnd", "bytes=5000-6000", 416, "bytes */1000", 0, 0},
    {"ZeroSuffix", "bytes=-0", 416, "bytes */1000", 0, 0},
    {"OtherUnit", "items=0-5", 200, "", 0, 1000},
    {"Reversed", "bytes=50-10", 200, "", 0, 1000},
};

class Ranges : public Transport, public ::testing::WithParamInterface<RangeCase> {
protected:
    static void SetUpTestSuite()
    {
        Transport::SetUpTestSuite();
        if (!s_database)
            return;
        s_server = std::make_unique<test::ServerProcess>(*s_database);
        for (int i = 0; i < 1000; ++i)
            s_content.append(char('a' + i % 26));
        RawClient client(s_server->url());
        client.send(head("POST /v1/files?folder=f&name=letters.txt HTTP/1.1",
                         {bearer(s_server->url()), "Content-Type: text/plain", "Content-Length: 1000"})
                    + s_content);
        EXPECT_EQ(client.readAnswer(), 200) << client.received().toStdString();
        s_address = QCborValue::fromCbor(client.body()).toMap().value(QStringLiteral("address")).toString().toLatin1();
    }
    static void TearDownTestSuite()
    {
        s_server.reset();
        Transport::TearDownTestSuite();
    }
    static std::unique_ptr<test::ServerProcess> s_server;
    static QByteArray s_content;
    static QByteArray s_address;
};

std::unique_ptr<test::ServerProcess> Ranges::s_server;
QByteArray Ranges::s_content;
QByteArray Ranges::s_address;

TEST_P(Ranges, AnswerOneSpanWithinTheFile)
{
    const RangeCase &c = GetParam();
    ASSERT_FALSE(s_address.isEmpty());
    RawClient client(s_server->url());
    QList<QByteArray> fields;
    if (!c.range.isEmpty())
        fields.append("Range: " + c.range);
    client.send(head("GET " + s_address + " HTTP/1.1", fields));
    ASSERT_EQ(client.readAnswer(), c.status) << client.received().left(300).toStdString();
    EXPECT_EQ(client.header("Content-Range"), c.contentRange);
    EXPECT_EQ(client.header("X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(client.body(), s_content.mid(c.first, c.length));
}

INSTANTIATE_TEST_SUITE_P(Server, Ranges, ::testing::ValuesIn(kRanges),
                         [](const ::testing::TestParamInfo<RangeCase> &info) { return std::string(info.param.name); });

// Past its limit an address's new connections are closed at once, unanswered;
// other addresses are served, and a place given back is taken again.
TEST_F(Transport, ConnectionsBeyondThePerAddressLimitAreClosedAtOnce)
{
    const auto server = startServer(QStringLiteral("[connections]\nmaxPerAddress = 4\n"));
    std::vector<std::unique_ptr<RawClient>> held;
    for (int i = 0; i < 4; ++i) {
        held.push_back(std::make_unique<RawClient>(server->url(), QStringLiteral("127.0.0.2")));
        held.back()->send(head("GET /health HTTP/1.1", {}));
        ASSERT_EQ(held.back()->readAnswer(), 200);
    }
    RawClient beyond(server->url(), QStringLiteral("127.0.0.2"));
    beyond.send(head("GET /health HTTP/1.1", {}));
    EXPECT_TRUE(beyond.waitClosed());
    EXPECT_TRUE(beyond.received().isEmpty()) << beyond.received().toStdString();
    EXPECT_EQ(healthStatus(server->url(), QStringLiteral("127.0.0.3")), 200) << "another address is not held back";

    held.front()->close();
    EXPECT_TRUE(test::waitUntil([&] { return healthStatus(server->url(), QStringLiteral("127.0.0.2")) == 200; },
                                kPatience));
}

// A desktop that goes away gives its event-stream slot back at once, not at
// the next keep-alive (five minutes away here).
TEST_F(Transport, AnEventStreamSlotIsFreeAsSoonAsItsClientLeaves)
{
    const auto server = startServer(QStringLiteral("[events]\nmaxStreamsPerUser = 2\nkeepAliveSeconds = 300\n"));
    const QString token = signIn(server->url(), QStringLiteral("alice@example.com"));
    const auto open = [&] {
        auto reader = std::make_unique<test::SseReader>(server->url(), test::SseReader::Options{token, {}, {}});
        EXPECT_TRUE(test::waitUntil(
            [&] {
                return reader->isClosed() || (reader->status() != 0 && reader->status() != 200)
                    || !reader->comments().isEmpty();
            },
            kPatience));
        return reader;
    };
    auto first = open();
    auto second = open();
    ASSERT_EQ(first->status(), 200);
    ASSERT_EQ(second->status(), 200);
    auto refused = open();
    ASSERT_TRUE(test::waitUntil([&] { return refused->isClosed() || !refused->plainBody().isEmpty(); }, kPatience));
    EXPECT_EQ(refused->status(), 429);

    first->close();
    // waitUntil asks once more after the wait: only open while no stream was accepted.
    std::unique_ptr<test::SseReader> replacement;
    EXPECT_TRUE(test::waitUntil(
        [&] {
            if (!replacement || replacement->status() != 200)
                replacement = open();
            return replacement->status() == 200;
        },
        kPatience));
}

} // namespace

/*
 * Sends malformed requests to a running server and checks that each is refused with the expected
 * status and leaves the stored documents as they were. A table holds one request per row, and a
 * single parameterized test sends it, reads the CBOR reason and then asks for the server's health.
 * A separate test writes raw headers to a socket to announce a body that is never sent.
 */
#include "team_fixture.h"

#include "net/api_client.h"
#include "values/cbor_codec.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QTcpSocket>

#include <httplib.h>

#include <functional>

using namespace velmo;

namespace {

// The string carries its own length, so zero bytes inside the encoded CBOR survive the conversion.
std::string cbor(const QCborValue &value)
{
    return value.toCbor().toStdString();
}

// An undefined value leaves the data key out altogether, which is how DataMissing gets its
// request. A QByteArray passed as data becomes a CBOR byte string, so a document travels as
// encoded CBOR inside the CBOR body.
QCborMap operation(const char *op, const char *path, const QCborValue &data = QCborValue())
{
    QCborMap map{{QStringLiteral("op"), QString::fromUtf8(op)}, {QStringLiteral("path"), QString::fromUtf8(path)}};
    if (!data.isUndefined())
        map.insert(QStringLiteral("data"), data);
    return map;
}

QByteArray documentBytes(const QVariantMap &data) { return cbor::encode(data); }

std::string batch(const QCborArray &operations)
{
    return cbor(QCborMap{{QStringLiteral("operations"), operations}});
}

// Names and ids alternate: these eight segments end in an id and name a document, while the three
// of users/alice/departments end in a name and stand for a collection.
const char *const kTask = "users/alice/departments/d/projects/p/tasks/t9";

struct BadInput {
    const char *name;
    const char *method;
    const char *route;
    // Called only when its own case runs, so the large bodies are not all built while the table is
    // set up.
    std::function<std::string()> body;
    int status;
    // The last two fields have defaults, so a row spells them out only to go without a session or
    // to send another content type.
    bool signedIn = true;
    const char *contentType = "application/cbor";
};

void PrintTo(const BadInput &c, std::ostream *os) { *os << c.name; }

// A well-formed document, so that a row using it fails for its path, operation or session and not
// for its data.
const QByteArray kSmallDoc = documentBytes({{QStringLiteral("taskTitle"), QStringLiteral("Ok")}});

const BadInput kCases[] = {
    {"BodyIsNotCbor", "POST", "/v1/documents/batch", [] { return std::string("{\"operations\": []}"); }, 400},
    {"BodyIsAnArray", "POST", "/v1/documents/batch", [] { return cbor(QCborArray{1, 2}); }, 400},
    {"NoOperations", "POST", "/v1/documents/batch", [] { return cbor(QCborMap{}); }, 400},
    {"EmptyOperations", "POST", "/v1/documents/batch", [] { return batch({}); }, 400},
    {"OperationsOfTheWrongType", "POST", "/v1/documents/batch",
     [] { return cbor(QCborMap{{QStringLiteral("operations"), QStringLiteral("all")}}); }, 400},
    {"UnknownOperation", "POST", "/v1/documents/batch", [] { return batch({operation("truncate", kTask)}); }, 400},
    {"PathWithAnEmptySegment", "POST", "/v1/documents/batch",
     [] { return batch({operation("replace", "users//departments/d", kSmallDoc)}); }, 400},
    {"PathWithDotDot", "POST", "/v1/documents/batch",
     [] { return batch({operation("replace", "users/alice/departments/..", kSmallDoc)}); }, 400},
    {"PathWithAControlCharacter", "POST", "/v1/documents/batch",
     [] { return batch({operation("replace", "users/alice/departments/d\x01", kSmallDoc)}); }, 400},
    {"CollectionPathForADocument", "POST", "/v1/documents/batch",
     [] { return batch({operation("replace", "users/alice/departments", kSmallDoc)}); }, 400},
    {"DocumentPathForAnAdd", "POST", "/v1/documents/batch",
     [] { return batch({operation("add", kTask, kSmallDoc)}); }, 400},
    {"PathOfTheWrongType", "POST", "/v1/documents/batch",
     [] { return batch({QCborMap{{QStringLiteral("op"), QStringLiteral("read")}, {QStringLiteral("path"), 7}}}); }, 400},
    {"DataMissing", "POST", "/v1/documents/batch", [] { return batch({operation("replace", kTask)}); }, 400},
    {"DataAsAMapInsteadOfBytes", "POST", "/v1/documents/batch",
     [] { return batch({operation("replace", kTask, QCborMap{{QStringLiteral("a"), 1}})}); }, 400},
    {"DataNotACborMap", "POST", "/v1/documents/batch",
     [] { return batch({operation("replace", kTask, QCborValue(QCborArray{1}).toCbor())}); }, 400},
    {"DataCutShort", "POST", "/v1/documents/batch",
     [] { return batch({operation("replace", kTask, kSmallDoc.left(kSmallDoc.size() - 2))}); }, 400},
    {"OneMalformedAmongGoodOnes", "POST", "/v1/documents/batch",
     [] {
         // The malformed path sits between two good operations. The unchanged document count then
         // shows that the first one was not kept when the second was refused.
         return batch({operation("replace", kTask, kSmallDoc), operation("merge", "users/alice/x/", kSmallDoc),
                       operation("add", "users/alice/departments", kSmallDoc)});
     },
     400},
    {"OversizedDocument", "POST", "/v1/documents/batch",
     [] {
         // 1100 * 1024 is 1,126,400 characters of one byte each, a little over 1 MiB (1,048,576),
         // yet far below the 17 MiB announced in the OversizedBody test.
         const QVariantMap big{{QStringLiteral("taskDescription"), QString(1100 * 1024, QLatin1Char('x'))}};
         return batch({operation("replace", kTask, documentBytes(big))});
     },
     413},
    {"TooManyOperations", "POST", "/v1/documents/batch",
     [] {
         QCborArray ops;
         // Every operation is the same valid read, so only their number, 1001, can be the reason
         // for the refusal.
         for (int i = 0; i < 1001; ++i)
             ops.append(operation("read", kTask));
         return batch(ops);
     },
     413},
    {"QueryWithAnUnknownOrder", "POST", "/v1/documents/query",
     [] {
         return cbor(QCborMap{{QStringLiteral("collection"), QStringLiteral("users/alice/departments")},
                              {QStringLiteral("key"), QStringLiteral("title")},
                              {QStringLiteral("order"), QStringLiteral("sideways")}});
     },
     400},
    {"ListWithoutACollection", "POST", "/v1/documents/list", [] { return cbor(QCborMap{}); }, 400},
    {"UserProjectsOfAnInvalidUid", "POST", "/v1/documents/user-projects",
     [] { return cbor(QCborMap{{QStringLiteral("uid"), QStringLiteral("a/b")}}); }, 400},
    {"SignInWithoutPassword", "POST", "/v1/auth/sign-in",
     [] { return cbor(QCborMap{{QStringLiteral("email"), QStringLiteral("alice@example.com")}}); }, 400, false},
    {"UploadIntoAnInvalidFolder", "POST", "/v1/files?folder=..&name=a.txt", [] { return std::string("hello"); }, 400,
     true, "text/plain"},
    {"UnknownRoute", "POST", "/v1/documents/drop", [] { return batch({operation("read", kTask)}); }, 404},
    {"UnknownMethod", "DELETE", "/v1/documents/batch", [] { return std::string(); }, 404},
    {"NoSession", "POST", "/v1/documents/batch", [] { return batch({operation("replace", kTask, kSmallDoc)}); }, 401,
     false},
};

// TeamFixture is already a test class, so only the parameter interface is added; TestWithParam
// would bring in a second testing::Test base.
class BadInputTable : public test::TeamFixture, public ::testing::WithParamInterface<BadInput> {};

TEST_P(BadInputTable, IsRefusedWithAReasonAndChangesNothing)
{
    const BadInput &c = GetParam();
    // Gives count and total bytes as one text, such as 3/120 for three documents of 40 bytes. A
    // document added, removed or changed in length alters it. The sum over an empty table is null,
    // which would turn the whole text null without coalesce.
    const QString countDocuments = QStringLiteral("SELECT count(*)::text || '/' || coalesce(sum(length(data)), 0)::text FROM documents");
    const QString before = database().value(countDocuments);

    httplib::Client client(server().url().toString().toStdString());
    httplib::Headers headers;
    // The session is borrowed from alice's desktop, but the request goes through a plain HTTP
    // client that sends the row's bytes as they are.
    if (c.signedIn)
        headers.emplace("Authorization", "Bearer " + desktop("alice").api->sessionToken().toStdString());
    const std::string body = c.body();
    // A method other than DELETE is sent as POST, so a row with a new method needs its own branch
    // here. DELETE sends no body.
    const httplib::Result answer = std::string(c.method) == "DELETE"
        ? client.Delete(c.route, headers)
        : client.Post(c.route, headers, body, c.contentType);
    // The result is empty when no HTTP answer arrived, and the lines below dereference it.
    ASSERT_TRUE(answer) << httplib::to_string(answer.error());
    EXPECT_EQ(answer->status, c.status) << answer->body;
    // A short reason the desktop can show.
    const QCborMap reason = QCborValue::fromCbor(QByteArray::fromStdString(answer->body)).toMap();
    // An answer that is not a CBOR map turns into an empty map, so both texts come out empty and
    // the checks fail.
    EXPECT_FALSE(reason.value(QStringLiteral("message")).toString().isEmpty()) << answer->body;
    EXPECT_FALSE(reason.value(QStringLiteral("error")).toString().isEmpty()) << answer->body;

    EXPECT_EQ(database().value(countDocuments), before);
    // Asked after the bad request, to show that the server still answers.
    const auto health = client.Get("/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
}

INSTANTIATE_TEST_SUITE_P(Server, BadInputTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<BadInput> &info) { return std::string(info.param.name); });

class OversizedBody : public test::TeamFixture {};

// A body announced larger than the limit is refused from its headers, before
// any of it is read or stored.
TEST_F(OversizedBody, IsRefusedFromItsHeaders)
{
    for (const char *route : {"/v1/documents/batch", "/v1/auth/sign-in"}) {
        // A raw socket is used because an HTTP client would derive Content-Length from the body it
        // really sends.
        QTcpSocket socket;
        socket.connectToHost(server().url().host(), quint16(server().url().port()));
        ASSERT_TRUE(socket.waitForConnected(10000));
        // Announces 17,825,792 bytes and stops after the blank line that ends the headers. A
        // server waiting for the body would send nothing, and the check below would fail on an
        // empty answer.
        const QByteArray head = QByteArray("POST ") + route + " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
            + "Authorization: Bearer " + desktop("alice").api->sessionToken().toLatin1() + "\r\n"
            + "Content-Type: application/cbor\r\nContent-Length: " + QByteArray::number(17 * 1024 * 1024)
            + "\r\n\r\n";
        socket.write(head);
        QByteArray answer;
        // The status line may arrive in pieces, so reading goes on until its line end, or until
        // the wait fails by timeout or a closed connection.
        while (!answer.contains("\r\n") && socket.waitForReadyRead(10000))
            answer += socket.readAll();
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 413")) << route << ": " << answer.toStdString();
    }
}

} // namespace

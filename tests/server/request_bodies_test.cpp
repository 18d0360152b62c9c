// A request body has one meaning or is refused: bytes after the top-level map,
// a key given twice in any map of the body, and a key given twice in a batch's
// document are each refused with 400, and nothing is stored. The body reader
// also refuses every damaged form of the RFC 8949 examples without a crash.
#include "server_harness.h"

#include "api_error.h"
#include "support/damaged_cbor.h"
#include "values/cbor_codec.h"
#include "wire.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborStreamWriter>
#include <QCborValue>

#include <httplib.h>

#include <functional>
#include <memory>
#include <string>

using namespace velmo;
using velmo::server::ApiError;

namespace {

// A CBOR map written entry by entry, so that a key can be given twice.
class MapWriter {
public:
    // The count goes into the map's header before any entry is written, so it has to equal the
    // number of entry calls that follow.
    explicit MapWriter(int entries) { m_writer.startMap(entries); }
    MapWriter &entry(const QString &key, const QCborValue &value)
    {
        m_writer.append(key);
        value.toCbor(m_writer);
        return *this;
    }
    // Closes the map, so it is called once, after the last entry.
    QByteArray bytes()
    {
        m_writer.endMap();
        return m_out;
    }

private:
    // Declared before m_writer, which is built with a pointer to it.
    QByteArray m_out;
    QCborStreamWriter m_writer{&m_out};
};

QString s(const char *text) { return QString::fromUtf8(text); }

// A document in the caller's own tree, which the caller may always write.
const char *const kPath = "users/alice/departments/d";
const QByteArray kDocument = cbor::encode({{s("title"), s("Ok")}});

// data is a byte string holding an encoded document, not a nested map. A key given twice inside it
// is therefore out of sight when the body is read and has to be found when the document is
// decoded.
QCborMap replaceTask(const QByteArray &data = kDocument)
{
    return {{s("op"), s("replace")}, {s("path"), s(kPath)}, {s("data"), data}};
}

QByteArray batch(const QCborArray &operations)
{
    return QCborValue(QCborMap{{s("operations"), operations}}).toCbor();
}

// The map is first written with an empty list, whose single byte comes last. chopped(1) drops that
// byte, and 81, the header of a list of one, takes its place, followed by the operation. The map's
// header already states its length, so no closing byte is needed after it.
QByteArray batchOf(const QByteArray &operation)
{
    // {"operations": [<operation>]}, the operation spliced in as written.
    return MapWriter(1).entry(s("operations"), QCborArray()).bytes().chopped(1) + QByteArray::fromHex("81")
        + operation;
}

struct Body {
    const char *name;
    const char *route;
    std::function<QByteArray()> bytes;
    // False only for signing in, which happens before there is a session.
    bool signedIn = true;
};

// GoogleTest finds this by argument type and prints the name in its messages instead of the raw
// bytes of the struct.
void PrintTo(const Body &c, std::ostream *os) { *os << c.name; }

const Body kBodies[] = {
    {"ByteAfterTheMap", "/v1/documents/batch", [] { return batch({replaceTask()}) + QByteArray(1, '\0'); }},
    {"TwoMaps", "/v1/documents/batch", [] { return batch({replaceTask()}) + batch({replaceTask()}); }},
    {"OperationsGivenTwice", "/v1/documents/batch",
     [] {
         // The two values ask for different things: taking the first would only read, taking the
         // second would store a document.
         return MapWriter(2)
             .entry(s("operations"), QCborArray{QCborMap{{s("op"), s("read")}, {s("path"), s(kPath)}}})
             .entry(s("operations"), QCborArray{replaceTask()})
             .bytes();
     }},
    {"PathGivenTwiceInAnOperation", "/v1/documents/batch",
     [] {
         // Both paths lie in alice's own tree, so the refusal cannot come from a path she may not
         // write.
         return batchOf(MapWriter(4)
                            .entry(s("op"), s("replace"))
                            .entry(s("path"), s(kPath))
                            .entry(s("path"), s("users/alice/departments/e"))
                            .entry(s("data"), kDocument)
                            .bytes());
     }},
    {"DocumentWithAKeyTwice", "/v1/documents/batch",
     [] {
         // The batch around it is well formed; only the encoded document repeats a key.
         return batch({replaceTask(MapWriter(2).entry(s("title"), s("A")).entry(s("title"), s("B")).bytes())});
     }},
    {"DocumentWithAKeyTwiceDeepInside", "/v1/documents/batch",
     [] {
         // The repeated key sits in a map inside a list inside the document, so a check of the
         // document's top level alone would miss it.
         const QByteArray file = MapWriter(2).entry(s("filename"), s("a.pdf")).entry(s("filename"), s("b.pdf")).bytes();
         return batch({replaceTask(QByteArray::fromHex("a16566696c657381") + file)}); // {"files": [<file>]}
     }},
    {"SignInWithTheEmailTwice", "/v1/auth/sign-in",
     [] {
         // Only the second address has an account here, so who is signing in would depend on which
         // one the reader kept.
         return MapWriter(3)
             .entry(s("email"), s("nobody@example.com"))
             .entry(s("email"), s("alice@example.com"))
             .entry(s("password"), s("secret1"))
             .bytes();
     },
     false},
};

// One server, with alice signed in, for every body; each test starts with no documents.
class RequestBodies : public ::testing::TestWithParam<Body> {
protected:
    // GoogleTest treats the parameterized tests and the TEST_F below as separate suites, so this
    // runs once for each. Without Postgres it leaves the pointers null, and SetUp has to stop
    // before using them.
    static void SetUpTestSuite()
    {
        if (test::testPostgres().isEmpty())
            return;
        s_database = std::make_unique<test::TestDatabase>();
        s_server = std::make_unique<test::ServerProcess>(*s_database);
        test::seedAccount(*s_database, s("alice"), s("alice@example.com"));
        const httplib::Result answer = post("/v1/auth/sign-in",
                                            QCborValue(QCborMap{{s("email"), s("alice@example.com")},
                                                                {s("password"), test::kSeededPassword}})
                                                .toCbor(),
                                            false);
        // A failed sign-in is not reported here: s_token stays empty, as it starts out, and SetUp
        // fails the test for it.
        if (answer && answer->status == 200)
            s_token = QCborValue::fromCbor(QByteArray::fromStdString(answer->body))
                          .toMap()
                          .value(s("token"))
                          .toString()
                          .toStdString();
    }
    static void TearDownTestSuite()
    {
        // The server goes before the database it is connected to. Both resets do nothing when the
        // pointers were never set.
        s_server.reset();
        s_database.reset();
    }
    void SetUp() override
    {
        // First, because s_server is null when there is no Postgres.
        VELMO_REQUIRE_POSTGRES();
        ASSERT_TRUE(s_server->isListening()) << s_server->output().toStdString();
        ASSERT_FALSE(s_token.empty()) << "alice could not sign in";
        // Clears the documents table only, so alice's account remains and the token from the
        // suite's setup serves each test.
        s_database->exec(s("TRUNCATE documents"));
    }

    static httplib::Result post(const char *route, const QByteArray &body, bool signedIn)
    {
        httplib::Client client(s_server->url().toString().toStdString());
        httplib::Headers headers;
        if (signedIn)
            headers.emplace("Authorization", "Bearer " + s_token);
        return client.Post(route, headers, body.toStdString(), "application/cbor");
    }
    static const test::TestDatabase &database() { return *s_database; }

private:
    static inline std::unique_ptr<test::TestDatabase> s_database;
    static inline std::unique_ptr<test::ServerProcess> s_server;
    static inline std::string s_token;
};

TEST_P(RequestBodies, WithoutOneMeaningIsRefusedAndStoresNothing)
{
    // One text that stands for the whole table: the row count, a slash and a hash over each row's
    // path and data. The fixed order makes equal tables give equal texts. string_agg over no rows
    // is NULL and would turn the whole text into NULL, hence the coalesce.
    const QString stored = QStringLiteral("SELECT count(*)::text || '/' || md5(coalesce(string_agg(collection || '/' || id "
                                          "|| encode(data, 'hex'), ',' ORDER BY collection, id), '')) FROM documents");
    const QString before = database().value(stored);
    const httplib::Result answer = post(GetParam().route, GetParam().bytes(), GetParam().signedIn);
    ASSERT_TRUE(answer) << httplib::to_string(answer.error());
    EXPECT_EQ(answer->status, 400) << answer->body;
    // A refusal also has to say why: the answer is a CBOR map with a message that is not empty.
    const QCborMap reason = QCborValue::fromCbor(QByteArray::fromStdString(answer->body)).toMap();
    EXPECT_FALSE(reason.value(s("message")).toString().isEmpty()) << answer->body;
    // Comparing the hash as well as the count would also catch a row that was changed in place.
    EXPECT_EQ(database().value(stored), before);
}

// The names become part of the test names, so they have to be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Server, RequestBodies, ::testing::ValuesIn(kBodies),
                         [](const ::testing::TestParamInfo<Body> &info) { return std::string(info.param.name); });

// The counterpart to the refusals: ByteAfterTheMap and TwoMaps start from this same batch, so
// their 400 is due to what follows it. GetParam has no value in a TEST_F.
TEST_F(RequestBodies, TheSameBatchWithOneMeaningIsApplied)
{
    const httplib::Result answer = post("/v1/documents/batch", batch({replaceTask()}), true);
    ASSERT_TRUE(answer) << httplib::to_string(answer.error());
    EXPECT_EQ(answer->status, 200) << answer->body;
    // A row keeps its path in two parts: users/alice/departments as the collection and d as the
    // id, joined again here to compare with kPath.
    EXPECT_EQ(database().value(QStringLiteral("SELECT count(*)::text FROM documents WHERE collection || '/' || id = '%1'")
                                   .arg(s(kPath))),
              s("1"));
}

// Calls the body reader directly, with no HTTP. 200 stands for a read that did not throw; an
// exception other than ApiError is not caught and fails the test.
int statusOf(const QByteArray &body)
{
    try {
        server::wire::parseMap(body.toStdString());
        return 200;
    } catch (const ApiError &error) {
        return error.status();
    }
}

struct WireCase {
    const char *name;
    QByteArray bytes;
    int status;
};

void PrintTo(const WireCase &c, std::ostream *os) { *os << c.name; }

// The two rows that expect 200 keep the reader from passing by refusing too much: a plain map must
// be read, and equal keys clash only within one map.
const WireCase kWire[] = {
    {"OneMap", QByteArray::fromHex("a1616b01"), 200},
    {"ByteAfterTheMap", QByteArray::fromHex("a1616b0100"), 400},
    {"BreakAfterTheMap", QByteArray::fromHex("a1616b01ff"), 400},
    {"TextKeyTwice", QByteArray::fromHex("a2616b01616b02"), 400},
    {"IntegerKeyTwice", QByteArray::fromHex("a201010102"), 400},
    {"SameTextKeyOnceInChunks", QByteArray::fromHex("a2616b017f616bff02"), 400},
    {"KeyTwiceInAMapInAList", QByteArray::fromHex("a1616b81a2616101616102"), 400},
    {"KeyTwiceInAMapBehindATag", QByteArray::fromHex("a1616bd91234a2616101616102"), 400},
    {"KeyTwiceInAMapUsedAsAKey", QByteArray::fromHex("a1a2616101616102f6"), 400},
    {"EqualKeysInDifferentMaps", QByteArray::fromHex("a2616ba1616101616ca1616102"), 200},
};

// Uses neither server nor database, so these cases run without Postgres too.
class RequestBodyReader : public ::testing::TestWithParam<WireCase> {};

TEST_P(RequestBodyReader, ReadsOneMapWithOneMeaning)
{
    EXPECT_EQ(statusOf(GetParam().bytes), GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(Server, RequestBodyReader, ::testing::ValuesIn(kWire),
                         [](const ::testing::TestParamInfo<WireCase> &info) { return std::string(info.param.name); });

// The undamaged examples come first: once they are read, a 400 for a damaged form is due to the
// damage. Each loop stops at its first failure and prints the bytes in hex.
TEST(RequestBodyReader, TheRfc8949ExamplesReadAndTheirDamagedFormsAreRefused)
{
    for (const char *hex : test::kRfc8949Examples)
        ASSERT_EQ(statusOf(test::documentOf(QByteArray::fromHex(hex))), 200) << hex;
    for (const QByteArray &bytes : test::damagedDocuments())
        ASSERT_EQ(statusOf(bytes), 400) << bytes.toHex().toStdString();
}

} // namespace

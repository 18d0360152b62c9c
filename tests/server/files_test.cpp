/*
 * Exercises a team server's file storage from upload to removal. Files go in through the desktop
 * client, a raw socket, a plain HTTP POST or the service class itself, and are read back by
 * sessionless GETs whose address carries a token. The fixture's helpers store a file, write its
 * address into a user's note and expire tokens; SQL on the same database then checks what clients
 * see against what is stored. Order matters: a file needs its upload finished before it has an
 * address, and another member needs a note that refers to it before asking for a new one.
 */
#include "team_fixture.h"

#include "api_error.h"
#include "file_service.h"
#include "pg_pool.h"

#include "files/image_cache.h"
#include "files/remote_file_store.h"
#include "net/api_client.h"

#include <QCborMap>
#include <QCborValue>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <httplib.h>

using namespace velmo;

namespace {

// Both units are qint64 so that sums such as std::min(64 * kKiB, bytes.size() - at) compare two
// values of one type.
constexpr qint64 kMiB = 1024 * 1024;
constexpr qint64 kKiB = 1024;

// The outcome of one GET. Status stays 0 when no HTTP answer came at all, so a lost connection
// fails a status check like a wrong answer would.
struct Fetched {
    int status = 0;
    std::string body;
    httplib::Headers headers;
    std::string header(const char *name) const
    {
        // httplib compares header names without regard to case. A missing header gives an empty
        // string, which a caller can't tell from a header with an empty value.
        const auto found = headers.find(name);
        return found == headers.end() ? std::string() : found->second;
    }
};

// The two handles of a stored file: the object name stays the same for its lifetime, while the
// address holds a token that can expire.
struct Uploaded {
    QString objectName;
    QUrl address;
};

// An upload that sends its body only as far as the test says: headers that
// announce a length, then parts of the body, then maybe nothing more.
class RawUpload {
public:
    // Sends the complete headers but no byte of the body. The announced length goes out as given
    // and is never compared with what send() passes later, which is how a test makes the two
    // differ. The connection check is an EXPECT because GoogleTest's ASSERT macros can't be used
    // in a constructor.
    RawUpload(const QUrl &server, const QString &token, const QString &fileName, qint64 announced)
    {
        m_socket.connectToHost(server.host(), quint16(server.port()));
        EXPECT_TRUE(m_socket.waitForConnected(10000));
        // The name is percent-encoded since a space or an ampersand in it would break the request
        // line or the query. The empty line at the end closes the headers, so whatever is sent
        // next counts as body.
        send(QByteArray("POST /v1/files?folder=files&name=") + QUrl::toPercentEncoding(fileName)
             + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token.toLatin1()
             + "\r\nContent-Type: application/octet-stream\r\nContent-Length: " + QByteArray::number(announced)
             + "\r\n\r\n");
    }

    // QTcpSocket::write() only fills a buffer, and no event loop runs here to empty it, so the
    // loop pushes until the system has taken all bytes. A wait that fails or passes ten seconds
    // ends the loop without an error.
    void send(const QByteArray &bytes)
    {
        m_socket.write(bytes);
        while (m_socket.bytesToWrite() > 0 && m_socket.waitForBytesWritten(10000)) {
        }
    }

    // abort() drops the connection at once and discards unsent bytes, whereas a normal close would
    // first try to deliver them.
    void close() { m_socket.abort(); }

    // The status line of the answer, once it came (empty when the connection ended without one).
    QByteArray statusLine()
    {
        QByteArray answer;
        while (!answer.contains("\r\n") && (m_socket.bytesAvailable() > 0 || m_socket.waitForReadyRead(30000)))
            answer += m_socket.readAll();
        return answer.left(answer.indexOf("\r\n"));
    }

private:
    QTcpSocket m_socket;
};

class RemoteFiles : public test::TeamFixture {
public:
    // Makes content in which a lost, doubled or swapped chunk shows. The values repeat every 251
    // bytes, a prime that doesn't divide the power-of-two chunk sizes: offset 0 holds 17, but
    // offset 65536 holds (25 * 131 + 17) % 251 = 29, as 65536 leaves 25 when divided by 251.
    static QByteArray pattern(qint64 size)
    {
        QByteArray bytes(size, Qt::Uninitialized);
        for (qint64 i = 0; i < size; ++i)
            bytes[i] = static_cast<char>((i * 131 + 17) % 251);
        return bytes;
    }

    // Reads an address as anyone holding it would: no session.
    static Fetched fetch(const QUrl &address)
    {
        // httplib wants the server and the request target apart: the client gets scheme, host and
        // port, and Get() receives the path with the query, token included.
        httplib::Client client(address.toString(QUrl::RemovePath | QUrl::RemoveQuery).toStdString());
        const auto answer = client.Get(address.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority).toStdString());
        return answer ? Fetched{answer->status, answer->body, answer->headers} : Fetched{};
    }

    // Every download address given out so far has expired.
    static void expireAddresses()
    {
        // Moves the expiry one second into the past by the database's own clock, so no test has to
        // wait. It touches the tokens of all files, so an address meant to keep working must be
        // fetched before this call or asked for anew after it.
        database().exec(QStringLiteral("UPDATE file_tokens SET expires_at = now() - interval '1 second'"));
    }

    // Counts by the last part of the object name, whatever folder and middle part precede it.
    // Without a state, unfinished uploads count too. The name goes into the LIKE pattern as it is,
    // so pass names without quotes, percent signs or underscores.
    static int filesNamed(const QString &fileName, const char *state = nullptr)
    {
        QString sql = QStringLiteral("SELECT count(*)::text FROM files WHERE object_name LIKE '%/") + fileName
            + QLatin1Char('\'');
        if (state)
            sql += QStringLiteral(" AND state = '%1'").arg(QString::fromLatin1(state));
        return database().value(sql).toInt();
    }

    // Writes over an earlier file of the same name. The bytes reach the disk when the QFile closes
    // at the end of the function, thus before the caller gets the path.
    QString localFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Stores bytes under fileName, which is independent of the name of the local source. Each call
    // reuses the same upload.bin, so the wait for done() has to come before the next call may
    // overwrite it, and before the address is requested.
    Uploaded uploadAs(const char *uid, const QString &fileName, const QByteArray &bytes)
    {
        std::unique_ptr<FileUpload> upload(desktop(uid).files->upload(
            QStringLiteral("files"), localFile(QStringLiteral("upload.bin"), bytes), fileName));
        test::runTask(upload->done(), 60000);
        return {upload->objectName(), test::runTask(desktop(uid).files->downloadUrl(upload->objectName()))};
    }

    // A note in the user's copy of project "p" that refers to the file by its address.
    static void referTo(const char *uid, const char *noteId, const QUrl &address)
    {
        // replace() writes the whole note, so a second call with the same user and note id drops
        // the earlier reference. The address is stored fully encoded to keep spaces and other
        // special characters in a file name escaped.
        const DocumentPath note = projectOf(uid).collection(QStringLiteral("comments")).document(QString::fromLatin1(noteId));
        test::runTask(desktop(uid).store->replace(
            note, {{QStringLiteral("comment"), QStringLiteral("See the plan")},
                   {QStringLiteral("fileUrl"), address.toString(QUrl::FullyEncoded)}}));
    }

    // A fresh address for the object as the user asks for one (the server's answer, never a kept one).
    static QUrl addressFor(const char *uid, const QString &objectName)
    {
        // Posts directly instead of calling downloadUrl(), which may hand back an address it
        // already has. The address in the answer is resolved against the server's URL. A refusal
        // surfaces as a PlatformError out of runTask().
        const QCborMap answer = test::runTask(desktop(uid).api->post(
            QStringLiteral("/v1/files/address"), QCborMap{{QStringLiteral("objectName"), objectName}}));
        return desktop(uid).api->resolve(answer.value(QStringLiteral("address")).toString());
    }

    // A separate pool on the server's database, for tests that run a FileService inside the test
    // process. The caller has to keep it alive for as long as the service or a writer uses it.
    static std::unique_ptr<server::PgPool> pool()
    {
        return std::make_unique<server::PgPool>(database().connectionString().toStdString(), 2);
    }

protected:
    // Holds the upload sources and the image caches; QTemporaryDir deletes it with the fixture, so
    // nothing carries over to the next test.
    QTemporaryDir m_dir;
};

TEST_F(RemoteFiles, UploadStreamsWithProgressAndAnyoneWithTheAddressReadsIt)
{
    const QByteArray bytes = pattern(3 * 1024 * 1024 + 123); // several chunks, the last one short
    std::unique_ptr<FileUpload> upload(desktop("alice").files->upload(
        QStringLiteral("taskDeliverables"), localFile(QStringLiteral("source.bin"), bytes), QStringLiteral("Plan v2.pdf")));
    QList<UploadProgress> events;
    // Connected before runTask() lets the upload proceed, so that the early events are recorded as
    // well.
    QObject::connect(upload.get(), &FileUpload::progressed, [&events](const UploadProgress &p) { events.append(p); });
    test::runTask(upload->done(), 60000);

    // At least two events are needed for the comparison below to check anything; one jump to the
    // end would not count as progress.
    ASSERT_GE(events.size(), 2);
    for (int i = 1; i < events.size(); ++i)
        EXPECT_GE(events.at(i).transferred, events.at(i - 1).transferred);
    EXPECT_EQ(events.last().state, UploadProgress::State::Success);
    EXPECT_EQ(events.last().transferred, bytes.size());
    EXPECT_EQ(events.last().total, bytes.size());
    EXPECT_TRUE(upload->objectName().startsWith(QStringLiteral("taskDeliverables/")));
    EXPECT_TRUE(upload->objectName().endsWith(QStringLiteral("/Plan v2.pdf")));

    const QUrl address = test::runTask(desktop("alice").files->downloadUrl(upload->objectName()));
    const Fetched fetched = fetch(address);
    ASSERT_EQ(fetched.status, 200);
    EXPECT_EQ(QByteArray::fromStdString(fetched.body), bytes);

    // A member whose copy refers to the file learns its size; a fresh address
    // from the server opens it too.
    referTo("bob", "n2", address);
    const FileMetadata meta = test::runTask(desktop("bob").files->metadata(upload->objectName()));
    // The local file was called source.bin, so the PDF type can't stem from it; it goes with the
    // name "Plan v2.pdf" given to the upload.
    EXPECT_EQ(meta, (FileMetadata{bytes.size(), QStringLiteral("application/pdf")}));
    // A second desktop with the same session has no address kept from before, so it must get one
    // from the server. The first desktop could simply return the address it already holds.
    test::RemoteDesktop later(server().url());
    later.api->setSessionToken(desktop("alice").api->sessionToken());
    const QUrl another = test::runTask(later.files->downloadUrl(upload->objectName()));
    EXPECT_NE(another, address);
    EXPECT_EQ(fetch(another).status, 200);
}

// One way to spoil a good address. The change receives the running fixture because a case may need
// to upload a second file, and it runs inside the test body, when the server is up.
struct WrongAddress {
    const char *name;
    std::function<QUrl(RemoteFiles &, QUrl)> change;
    int status;
};

// GoogleTest finds this by name when it prints a parameter; without it the struct would be shown
// as raw bytes.
void PrintTo(const WrongAddress &c, std::ostream *os) { *os << c.name; }

class RemoteFileAddress : public RemoteFiles, public ::testing::WithParamInterface<WrongAddress> {};

TEST_P(RemoteFileAddress, WithoutAValidTokenReadsNothing)
{
    const QUrl address = uploadAs("alice", QStringLiteral("notes.txt"), "secret notes").address;
    // Proves that the address works before it is spoiled, so the refusal below can only be due to
    // the change. Expiry relies on this order too.
    ASSERT_EQ(fetch(address).status, 200);
    const Fetched fetched = fetch(GetParam().change(*this, address));
    EXPECT_EQ(fetched.status, GetParam().status);
    // The status alone wouldn't show a refusal that still carries the content in its body.
    EXPECT_EQ(QByteArray::fromStdString(fetched.body).indexOf("secret notes"), -1);
}

// A null token removes the query altogether, as setQuery() does with a null string; an empty but
// non-null one would leave "token=" in place.
QUrl withToken(QUrl url, const QString &token)
{
    url.setQuery(token.isNull() ? QString() : QStringLiteral("token=") + token);
    return url;
}

// The expected statuses tell the reasons apart: 403 for a token that is absent, malformed, unknown
// or issued for another file, 410 for one that was good until it expired, and 404 for a path under
// which no file was stored.
INSTANTIATE_TEST_SUITE_P(
    Server, RemoteFileAddress,
    ::testing::Values(
        WrongAddress{"ForgedToken", [](RemoteFiles &, QUrl u) { return withToken(u, QString(64, QLatin1Char('0'))); }, 403},
        WrongAddress{"NoToken", [](RemoteFiles &, QUrl u) { return withToken(u, QString()); }, 403},
        WrongAddress{"ShortToken", [](RemoteFiles &, QUrl u) { return withToken(u, QStringLiteral("abc")); }, 403},
        WrongAddress{"TokenOfAnotherFile",
                     [](RemoteFiles &files, QUrl u) {
                         const QUrl other = files.uploadAs("alice", QStringLiteral("other.txt"), "other").address;
                         return withToken(u, QUrlQuery(other).queryItemValue(QStringLiteral("token")));
                     },
                     403},
        WrongAddress{"ExpiredToken",
                     [](RemoteFiles &, QUrl u) {
                         RemoteFiles::expireAddresses();
                         return u;
                     },
                     410},
        WrongAddress{"OtherFilesName",
                     [](RemoteFiles &, QUrl u) {
                         u.setPath(u.path().replace(QStringLiteral("notes.txt"), QStringLiteral("other.txt")));
                         return u;
                     },
                     404}),
    [](const ::testing::TestParamInfo<WrongAddress> &info) { return std::string(info.param.name); });

TEST_F(RemoteFiles, UploadBeyondTheLimitFailsAndStoresNothing)
{
    // A second server on the same database with its own limit: 5000 bytes are offered where 1000
    // are allowed. It needs its own signed-in client, as the fixture's desktops talk to the other
    // server.
    test::ServerProcess small(database(), QStringLiteral("[limits]\nuploadBytes = 1000\n"));
    test::RemoteDesktop desktop(small.url());
    test::runTask(desktop.auth->signInWithEmail(QStringLiteral("alice@example.com"), test::kSeededPassword));
    const QString countFiles = QStringLiteral("SELECT count(*)::text FROM files");
    // The table may already hold files, so the test compares with the count before the upload
    // instead of expecting zero.
    const QString before = database().value(countFiles);
    std::unique_ptr<FileUpload> upload(
        desktop.files->upload(QStringLiteral("files"), localFile(QStringLiteral("big"), pattern(5000)), QStringLiteral("big.bin")));
    EXPECT_THROW(test::runTask(upload->done()), PlatformError);
    EXPECT_EQ(upload->lastProgress().state, UploadProgress::State::Error);
    EXPECT_EQ(database().value(countFiles), before);
}

// A body that stops short of its announced length stores nothing, also when
// the client goes away in the middle of it.
TEST_F(RemoteFiles, AnUploadCutOffMidwayLeavesNoFile)
{
    // Announces 1024 KiB and sends 300, which leaves the server waiting for 724 KiB that never
    // come.
    RawUpload upload(server().url(), desktop("alice").api->sessionToken(), QStringLiteral("cut-off.bin"), kMiB);
    upload.send(pattern(300 * kKiB));
    // Waiting for the "uploading" row ensures that the server had begun to store the file. Without
    // it, the zero count after the cut would also hold for a request that never got that far.
    ASSERT_TRUE(test::waitUntil([] { return filesNamed(QStringLiteral("cut-off.bin"), "uploading") == 1; }, 20000));
    EXPECT_EQ(filesNamed(QStringLiteral("cut-off.bin"), "ready"), 0);
    upload.close();
    // The server notices the closed connection in its own time, hence the polling.
    EXPECT_TRUE(test::waitUntil([] { return filesNamed(QStringLiteral("cut-off.bin")) == 0; }, 20000));
    // Looks for chunks whose file row is gone: removing the row alone would leave the received
    // part of the body behind.
    EXPECT_EQ(database().value(QStringLiteral("SELECT count(*)::text FROM file_chunks c "
                                              "WHERE NOT EXISTS (SELECT 1 FROM files f WHERE f.id = c.file_id)")),
              QStringLiteral("0"));
}

// The writer an upload route feeds, by the way its body ends.
struct BodyEnd {
    const char *name;
    qint64 announced;
    qint64 sent;
    bool finished;  // finish() called, else the writer is dropped (client gone, deadline passed)
    int status;     // 0: stored; else the status of the refusal
};

void PrintTo(const BodyEnd &c, std::ostream *os) { *os << c.name; }

class UploadBody : public RemoteFiles, public ::testing::WithParamInterface<BodyEnd> {};

TEST_P(UploadBody, IsStoredOnlyWhenExactlyTheAnnouncedBytesArrived)
{
    const BodyEnd &c = GetParam();
    const QString name = QString::fromLatin1(c.name) + QStringLiteral(".bin");
    const QByteArray bytes = pattern(c.sent);
    const std::unique_ptr<server::PgPool> connections = pool();
    server::FileService files(*connections);
    int status = 0;
    std::optional<server::StoredFile> stored;
    {
        // Declared outside the try so that it survives until the inner block ends. Its destruction
        // there is what drops an unfinished upload, and it has to happen before the rows are
        // counted below.
        std::unique_ptr<server::FileService::Writer> writer;
        try {
            writer = files.startUpload(QStringLiteral("alice"), QStringLiteral("files"), name, QStringLiteral("image/png"),
                                       c.announced);
            // Feeds parts of 64 KiB and a shorter last one: 1 MiB + 5 bytes makes sixteen full
            // parts and one of 5 bytes. With nothing to send, append() isn't called at all.
            for (qint64 at = 0; at < bytes.size(); at += 64 * kKiB)
                writer->append(bytes.constData() + at, std::size_t(std::min(64 * kKiB, bytes.size() - at)));
            EXPECT_EQ(filesNamed(name, "ready"), 0) << "visible before it was finished";
            if (c.finished)
                stored = writer->finish().first;
        } catch (const server::ApiError &error) {
            status = error.status();
            EXPECT_FALSE(error.message().isEmpty());
        }
    }
    EXPECT_EQ(status, c.status);
    // A dropped writer throws nothing and so also ends with status 0; the finished flag is needed
    // to tell it from a stored file.
    if (c.status != 0 || !c.finished) {
        EXPECT_EQ(filesNamed(name), 0);
        EXPECT_EQ(database().value(QStringLiteral("SELECT count(*)::text FROM file_chunks c "
                                                  "WHERE NOT EXISTS (SELECT 1 FROM files f WHERE f.id = c.file_id)")),
                  QStringLiteral("0"));
        return;
    }
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->size, c.announced);
    QByteArray back;
    // Asks again from the offset reached, so a part shorter than requested is fine. An empty file
    // needs no read.
    while (back.size() < stored->size)
        back += files.readPart(stored->objectName, back.size(), stored->size - back.size());
    EXPECT_EQ(back, bytes);
}

// The sizes sit at the edges. One byte over the announced length is refused with 400 like a short
// body, while 101 MiB announced with nothing sent must give 413, so the announcement itself
// counts. An empty file is valid, and a body that arrived in full is still not stored unless
// finish() was called.
INSTANTIATE_TEST_SUITE_P(
    Server, UploadBody,
    ::testing::Values(BodyEnd{"Complete", kMiB + 5, kMiB + 5, true, 0}, BodyEnd{"Empty", 0, 0, true, 0},
                      BodyEnd{"ShorterThanAnnounced", kMiB, 300 * kKiB, true, 400},
                      BodyEnd{"LongerThanAnnounced", 300 * kKiB, 300 * kKiB + 1, true, 400},
                      BodyEnd{"AnnouncedBeyondTheLimit", 101 * kMiB, 0, true, 413},
                      BodyEnd{"DroppedMidway", 3 * kMiB, 2 * kMiB + 7, false, 0},
                      BodyEnd{"DroppedWhenComplete", 300 * kKiB, 300 * kKiB, false, 0}),
    [](const ::testing::TestParamInfo<BodyEnd> &info) { return std::string(info.param.name); });

// Uploads whose bodies arrive slowly hold no database connection: with more of
// them open than the pool has connections, the server still answers.
TEST_F(RemoteFiles, SlowUploadsLeaveTheDatabaseToOthers)
{
    // Two connections against three open uploads: if each upload held one, requests that need the
    // database would run into the two-second limit.
    test::ServerProcess small(database(), QStringLiteral("[database]\npoolSize = 2\nacquireTimeoutMs = 2000\n"));
    test::RemoteDesktop uploader(small.url());
    test::runTask(uploader.auth->signInWithEmail(QStringLiteral("alice@example.com"), test::kSeededPassword));
    std::vector<std::unique_ptr<RawUpload>> slow;
    for (int i = 0; i < 3; ++i) {
        slow.push_back(std::make_unique<RawUpload>(small.url(), uploader.api->sessionToken(),
                                                   QStringLiteral("slow-%1.bin").arg(i), kMiB));
        // One KiB of the announced MiB gets the upload under way and keeps it open.
        slow.back()->send(pattern(kKiB));
    }
    const auto uploading = [] {
        // The underscore in LIKE stands for exactly one character, so the pattern covers
        // slow-0.bin to slow-2.bin. The query uses the test's own database access and not the
        // small server's pool.
        return database().value(QStringLiteral("SELECT count(*)::text FROM files WHERE state = 'uploading' "
                                               "AND object_name LIKE '%/slow-_.bin'")).toInt();
    };
    ASSERT_TRUE(test::waitUntil([&] { return uploading() == 3; }, 20000));

    httplib::Client client(small.url().toString().toStdString());
    // Well above the two-second limit on acquiring a connection, so an overloaded server would
    // show up as a status and not as a client timeout.
    client.set_read_timeout(30, 0);
    const auto health = client.Get("/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    // Signing in has to look up the account, so it proves that a connection is still to be had.
    test::RemoteDesktop other(small.url());
    EXPECT_NO_THROW(test::runTask(other.auth->signInWithEmail(QStringLiteral("bob@example.com"), test::kSeededPassword)));

    for (auto &upload : slow)
        upload->close();
    EXPECT_TRUE(test::waitUntil([&] { return uploading() == 0; }, 20000));
}

// A wait for a pooled connection ends with 503 rather than lasting as long as
// whoever holds the connections.
TEST_F(RemoteFiles, AWaitForTheDatabaseHasADeadline)
{
    server::PgPool single(database().connectionString().toStdString(), 1, std::chrono::milliseconds(200));
    {
        // Holds the pool's only connection on this same thread. Nobody can return it during the
        // second acquire(), which could therefore end only through its 200 ms deadline.
        server::PgPool::Lease held = single.acquire();
        try {
            single.acquire();
            ADD_FAILURE() << "a second connection was lent out";
        } catch (const server::ApiError &error) {
            EXPECT_EQ(error.status(), 503);
        }
    }
    // The lease ended with the block above. A successful read shows that the connection came back
    // and that the failed wait didn't use it up.
    EXPECT_NO_THROW(single.read([](server::PgConnection &db) { db.exec("SELECT 1"); }));
}

// Who may ask for a fresh address and see a file's size: its uploader and the
// users whose own copies refer to it; never a removed member or a stranger.
struct Reader {
    const char *name;
    const char *uid;
    bool allowed;
};

void PrintTo(const Reader &c, std::ostream *os) { *os << c.name; }

class FileReader : public RemoteFiles, public ::testing::WithParamInterface<Reader> {};

TEST_P(FileReader, GetsAnAddressAndTheSizeOnlyWhenAllowed)
{
    const Uploaded file = uploadAs("alice", QStringLiteral("plan.pdf"), pattern(5000));
    // Only alice and bob get a note with the address. Bob's right rests on his, while alice would
    // have hers as the uploader anyway.
    referTo("alice", "n2", file.address);
    referTo("bob", "n2", file.address);
    const char *uid = GetParam().uid;
    if (GetParam().allowed) {
        EXPECT_EQ(fetch(addressFor(uid, file.objectName)).status, 200);
        EXPECT_EQ(test::runTask(desktop(uid).files->metadata(file.objectName)).size, 5000);
        return;
    }
    // Each question runs in its own try, since the exception from the first would otherwise skip
    // the second. The kind is checked as well: the refusal must be about permission, not about a
    // failed connection or a missing file.
    for (const auto &ask : std::initializer_list<std::function<void()>>{
             [&] { addressFor(uid, file.objectName); },
             [&] { test::runTask(desktop(uid).files->metadata(file.objectName)); }}) {
        try {
            ask();
            ADD_FAILURE() << "allowed";
        } catch (const PlatformError &error) {
            EXPECT_EQ(error.kind(), PlatformError::Kind::Permission);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Server, FileReader,
                         ::testing::Values(Reader{"Uploader", "alice", true}, Reader{"Member", "bob", true},
                                           Reader{"RemovedMember", "dave", false}, Reader{"Stranger", "carol", false}),
                         [](const ::testing::TestParamInfo<Reader> &info) { return std::string(info.param.name); });

// The address a removed member kept works until it expires, and no new one comes.
TEST_F(RemoteFiles, AKeptAddressEndsWithItsLifetime)
{
    const Uploaded file = uploadAs("alice", QStringLiteral("kept.pdf"), pattern(5000));
    referTo("alice", "n2", file.address);
    // fetch() sends no session, so the token alone decides, whoever holds the address.
    EXPECT_EQ(fetch(file.address).status, 200);
    expireAddresses();
    EXPECT_EQ(fetch(file.address).status, 410);
    EXPECT_THROW(addressFor("dave", file.objectName), PlatformError);
    // Only the token had ended, not the file: a user with a right to it gets a new address that
    // works.
    EXPECT_EQ(fetch(addressFor("alice", file.objectName)).status, 200);
}

// How a download is served, by the type the uploader named.
struct Shown {
    const char *name;
    const char *fileName;
    const char *storedType;
    const char *servedType;
    const char *disposition;
};

void PrintTo(const Shown &c, std::ostream *os) { *os << c.name; }

class Download : public RemoteFiles, public ::testing::WithParamInterface<Shown> {};

TEST_P(Download, RunsNothingInTheServersOrigin)
{
    const Shown &c = GetParam();
    httplib::Client client(server().url().toString().toStdString());
    // Posts by hand because the case must choose the Content-Type itself, even one that doesn't
    // fit the file name.
    const httplib::Headers headers{{"Authorization", "Bearer " + desktop("alice").api->sessionToken().toStdString()}};
    const std::string path =
        "/v1/files?folder=files&name=" + QUrl::toPercentEncoding(QString::fromUtf8(c.fileName)).toStdString();
    // Each case stores the same SVG markup, even under image/png, so the expected headers follow
    // from the declared type and not from the content.
    const auto stored = client.Post(path, headers, "<svg onload=alert(1)>", c.storedType);
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->status, 200) << stored->body;
    const QCborMap answer = QCborValue::fromCbor(QByteArray::fromStdString(stored->body)).toMap();
    const Fetched fetched = fetch(server().url().resolved(QUrl(answer.value(QStringLiteral("address")).toString())));
    ASSERT_EQ(fetched.status, 200);
    EXPECT_EQ(fetched.header("Content-Type"), c.servedType);
    EXPECT_EQ(fetched.header("Content-Disposition"), c.disposition);
    // Keeps a browser from guessing another type out of the content, which matters here as the
    // body served as image/png is really markup.
    EXPECT_EQ(fetched.header("X-Content-Type-Options"), "nosniff");
}

// Types that a browser could run, and types the server doesn't know, become a plain attachment,
// and a .png name doesn't change that for HTML. PNG and PDF are shown inline. The type is matched
// without regard to case: "Image/PNG" is served as "image/png".
INSTANTIATE_TEST_SUITE_P(
    Server, Download,
    ::testing::Values(
        Shown{"Html", "page.html", "text/html", "application/octet-stream", "attachment; filename*=UTF-8''page.html"},
        Shown{"Svg", "drawing.svg", "image/svg+xml", "application/octet-stream", "attachment; filename*=UTF-8''drawing.svg"},
        Shown{"HtmlNamedPng", "photo.png", "text/html; charset=utf-8", "application/octet-stream",
              "attachment; filename*=UTF-8''photo.png"},
        Shown{"UnknownType", "data.xyz", "application/x-velmo-unknown", "application/octet-stream",
              "attachment; filename*=UTF-8''data.xyz"},
        Shown{"Png", "photo.png", "image/png", "image/png", "inline; filename*=UTF-8''photo.png"},
        Shown{"PngInCapitals", "photo.png", "Image/PNG", "image/png", "inline; filename*=UTF-8''photo.png"},
        // The test's HTTP client decodes percent escapes in header values: the
        // server sends "Site%20plan%20%C3%A9t%C3%A9.pdf".
        Shown{"Pdf", "Site plan été.pdf", "application/pdf", "application/pdf",
              "inline; filename*=UTF-8''Site plan été.pdf"}),
    [](const ::testing::TestParamInfo<Shown> &info) { return std::string(info.param.name); });

// Files no document refers to any more go, once past the grace period that
// lets a desktop write the document after the upload; so do abandoned uploads.
TEST_F(RemoteFiles, TheSweepRemovesWhatNoDocumentRefersTo)
{
    // The sweep covers the whole table, so files left from elsewhere would spoil the exact counts
    // below.
    database().exec(QStringLiteral("TRUNCATE files CASCADE"));
    const Uploaded kept = uploadAs("alice", QStringLiteral("kept.pdf"), pattern(300 * kKiB));
    const Uploaded loose = uploadAs("alice", QStringLiteral("loose.pdf"), pattern(300 * kKiB));
    referTo("bob", "n2", kept.address);
    const std::unique_ptr<server::PgPool> connections = pool();
    auto abandoned = server::FileService(*connections).startUpload(QStringLiteral("alice"), QStringLiteral("files"),
                                                                    QStringLiteral("abandoned.bin"), {}, kMiB);
    // One byte short of the announced length, so the upload stays open while the test holds the
    // writer.
    abandoned->append(pattern(kMiB - 1).constData(), std::size_t(kMiB - 1));

    // Under the default settings everything here is too new to go, even the file without a
    // reference.
    const server::FileService::SweepResult withinGrace = server::FileService(*connections).sweep();
    EXPECT_EQ(withinGrace.unreferencedFiles, 0);
    EXPECT_EQ(withinGrace.abandonedUploads, 0);
    EXPECT_EQ(fetch(loose.address).status, 200);

    server::FileSettings settings;
    // With zero seconds of grace, whatever exists is already old enough, and the sweep can be
    // tested without waiting.
    settings.unreferencedGrace = std::chrono::seconds(0);
    settings.abandonedUpload = std::chrono::seconds(0);
    server::FileService sweeper(*connections, settings);
    const server::FileService::SweepResult swept = sweeper.sweep();
    // Just loose.pdf: kept.pdf is protected by bob's note, and the unfinished upload is counted
    // separately.
    EXPECT_EQ(swept.unreferencedFiles, 1);
    EXPECT_EQ(swept.abandonedUploads, 1);
    EXPECT_EQ(fetch(loose.address).status, 404);
    EXPECT_EQ(fetch(kept.address).status, 200);
    EXPECT_EQ(filesNamed(QStringLiteral("abandoned.bin")), 0);
    EXPECT_THROW(abandoned->finish(), server::ApiError);

    // Takes away the only reference to kept.pdf, so the next sweep must remove it.
    test::runTask(desktop("bob").store->remove(projectOf("bob").collection(QStringLiteral("comments")).document(QStringLiteral("n2"))));
    EXPECT_EQ(sweeper.sweep().unreferencedFiles, 1);
    EXPECT_EQ(fetch(kept.address).status, 404);
    // With both files and the upload gone, the whole chunk table must be empty, not merely free of
    // chunks without a file.
    EXPECT_EQ(database().value(QStringLiteral("SELECT count(*)::text FROM file_chunks")), QStringLiteral("0"));
}

// The desktop shows a picture whose kept address has expired: it asks for a
// fresh address by the object's name and reads it there.
TEST_F(RemoteFiles, TheDesktopRenewsAnExpiredAddress)
{
    const QByteArray bytes = pattern(20 * kKiB);
    const Uploaded picture = uploadAs("alice", QStringLiteral("photo.png"), bytes);
    referTo("alice", "n2", picture.address);
    referTo("bob", "n2", picture.address);
    expireAddresses();

    for (const char *uid : {"alice", "bob"}) {
        // Each user gets a separate cache directory; in a shared one, bob could be given the
        // picture that alice had just loaded.
        ImageCache images(m_dir.filePath(QString::fromLatin1(uid)));
        images.renewAddressesWith(desktop(uid).files);
        test::runTask(images.open());
        EXPECT_EQ(test::runTask(images.fetch(picture.address)), bytes) << uid;
        // Alice's file store has handed out the expired address before, so this also checks that
        // it doesn't offer that one again.
        EXPECT_EQ(fetch(test::runTask(desktop(uid).files->downloadUrl(picture.objectName))).status, 200) << uid;
    }
    ImageCache strangers(m_dir.filePath(QStringLiteral("carol")));
    strangers.renewAddressesWith(desktop("carol").files);
    test::runTask(strangers.open());
    // Carol has no note that refers to the picture, so no new address is granted and the expired
    // one is of no use.
    EXPECT_THROW(test::runTask(strangers.fetch(picture.address)), PlatformError);
}

// A member who did not store a file learns its size from the address alone, as
// a note's file tile does; addresses of anything else name no object.
TEST_F(RemoteFiles, AnyMemberFindsTheObjectAndItsSizeBehindAnAddress)
{
    const QByteArray bytes = pattern(70 * 1024 + 5);
    // The name is chosen to test the escaping: an unescaped # would start the URL's fragment and
    // cut the name off after "Site plan ", and the accented letters need several bytes each.
    std::unique_ptr<FileUpload> upload(desktop("alice").files->upload(
        QStringLiteral("files"), localFile(QStringLiteral("a.bin"), bytes), QStringLiteral("Site plan #2 été.pdf")));
    test::runTask(upload->done(), 60000);
    const QUrl address = test::runTask(desktop("alice").files->downloadUrl(upload->objectName()));
    referTo("bob", "n2", address);

    FileStore &bobs = *desktop("bob").files;
    const QString name = bobs.objectNameOf(address);
    EXPECT_EQ(name, upload->objectName());
    EXPECT_EQ(test::runTask(bobs.metadata(name)), (FileMetadata{bytes.size(), QStringLiteral("application/pdf")}));

    // Works on a copy and changes one part of a valid address, so each case fails for a single
    // reason.
    const auto moved = [&address](const std::function<void(QUrl &)> &change) {
        QUrl changed = address;
        change(changed);
        return changed;
    };
    // The first three point to another port, host or scheme; the next four stay on the server, but
    // their paths don't name a file. StrictMode makes setPath() read %2E%2E as escaped dots, where
    // its default mode would take the percent signs literally.
    const QList<QUrl> foreign = {
        moved([](QUrl &u) { u.setPort(u.port() + 1); }),
        moved([](QUrl &u) { u.setHost(QStringLiteral("files.example.org")); }),
        moved([](QUrl &u) { u.setScheme(QStringLiteral("ftp")); }),
        moved([](QUrl &u) { u.setPath(QStringLiteral("/v1/files/address")); }),
        moved([](QUrl &u) { u.setPath(u.path() + QStringLiteral("/more")); }),
        moved([](QUrl &u) { u.setPath(QStringLiteral("/v1/documents/files/x/y")); }),
        moved([](QUrl &u) { u.setPath(QStringLiteral("/v1/files/files/%2E%2E/y"), QUrl::StrictMode); }),
        QUrl::fromLocalFile(QStringLiteral("/tmp/files/x/y.pdf")),
        QUrl(),
    };
    for (const QUrl &url : foreign)
        EXPECT_EQ(bobs.objectNameOf(url), QString()) << url.toString().toStdString();
}

} // namespace

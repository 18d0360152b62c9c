#include "team_fixture.h"

#include "files/remote_file_store.h"
#include "net/api_client.h"

#include <QCryptographicHash>
#include <QTemporaryDir>

#include <httplib.h>

using namespace velmo;

namespace {

class RemoteFiles : public test::TeamFixture {
protected:
    QString localFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    static QByteArray pattern(int size)
    {
        QByteArray bytes(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i)
            bytes[i] = static_cast<char>((i * 131 + 17) % 251);
        return bytes;
    }

    // Reads an address as anyone holding it would: no session.
    static std::pair<int, std::string> fetch(const QUrl &address)
    {
        httplib::Client client(address.toString(QUrl::RemovePath | QUrl::RemoveQuery).toStdString());
        const auto answer = client.Get(address.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority).toStdString());
        return answer ? std::pair(answer->status, answer->body) : std::pair(0, std::string());
    }

    QTemporaryDir m_dir;
};

TEST_F(RemoteFiles, UploadStreamsWithProgressAndAnyoneWithTheAddressReadsIt)
{
    const QByteArray bytes = pattern(3 * 1024 * 1024 + 123); // several chunks, the last one short
    std::unique_ptr<FileUpload> upload(desktop("alice").files->upload(
        QStringLiteral("taskDeliverables"), localFile(QStringLiteral("source.bin"), bytes), QStringLiteral("Plan v2.pdf")));
    QList<UploadProgress> events;
    QObject::connect(upload.get(), &FileUpload::progressed, [&events](const UploadProgress &p) { events.append(p); });
    test::runTask(upload->done(), 60000);

    ASSERT_GE(events.size(), 2);
    for (int i = 1; i < events.size(); ++i)
        EXPECT_GE(events.at(i).transferred, events.at(i - 1).transferred);
    EXPECT_EQ(events.last().state, UploadProgress::State::Success);
    EXPECT_EQ(events.last().transferred, bytes.size());
    EXPECT_EQ(events.last().total, bytes.size());
    EXPECT_TRUE(upload->objectName().startsWith(QStringLiteral("taskDeliverables/")));
    EXPECT_TRUE(upload->objectName().endsWith(QStringLiteral("/Plan v2.pdf")));

    const FileMetadata meta = test::runTask(desktop("bob").files->metadata(upload->objectName()));
    EXPECT_EQ(meta, (FileMetadata{bytes.size(), QStringLiteral("application/pdf")}));

    const QUrl address = test::runTask(desktop("alice").files->downloadUrl(upload->objectName()));
    const auto [status, body] = fetch(address);
    ASSERT_EQ(status, 200);
    EXPECT_EQ(QByteArray::fromStdString(body), bytes);

    // A fresh address from the server opens it too; nobody else may ask for one.
    test::RemoteDesktop later(server().url());
    later.api->setSessionToken(desktop("alice").api->sessionToken());
    const QUrl another = test::runTask(later.files->downloadUrl(upload->objectName()));
    EXPECT_NE(another, address);
    EXPECT_EQ(fetch(another).first, 200);
    EXPECT_THROW(test::runTask(desktop("carol").files->downloadUrl(upload->objectName())), PlatformError);
}

struct WrongAddress {
    const char *name;
    std::function<QUrl(QUrl)> change;
    int status;
};

void PrintTo(const WrongAddress &c, std::ostream *os) { *os << c.name; }

class RemoteFileAddress : public RemoteFiles, public ::testing::WithParamInterface<WrongAddress> {};

TEST_P(RemoteFileAddress, WithoutItsTokenReadsNothing)
{
    std::unique_ptr<FileUpload> upload(desktop("alice").files->upload(
        QStringLiteral("files"), localFile(QStringLiteral("n.txt"), "secret notes"), QStringLiteral("notes.txt")));
    test::runTask(upload->done());
    const QUrl address = test::runTask(desktop("alice").files->downloadUrl(upload->objectName()));
    const auto [status, body] = fetch(GetParam().change(address));
    EXPECT_EQ(status, GetParam().status);
    EXPECT_EQ(QByteArray::fromStdString(body).indexOf("secret notes"), -1);
}

QUrl withToken(QUrl url, const QString &token)
{
    url.setQuery(token.isNull() ? QString() : QStringLiteral("token=") + token);
    return url;
}

INSTANTIATE_TEST_SUITE_P(
    Server, RemoteFileAddress,
    ::testing::Values(
        WrongAddress{"WrongToken", [](QUrl u) { return withToken(u, QString(64, QLatin1Char('0'))); }, 403},
        WrongAddress{"NoToken", [](QUrl u) { return withToken(u, QString()); }, 403},
        WrongAddress{"ShortToken", [](QUrl u) { return withToken(u, QStringLiteral("abc")); }, 403},
        WrongAddress{"OtherFilesName",
                     [](QUrl u) {
                         u.setPath(u.path().replace(QStringLiteral("notes.txt"), QStringLiteral("other.txt")));
                         return u;
                     },
                     404}),
    [](const ::testing::TestParamInfo<WrongAddress> &info) { return std::string(info.param.name); });

TEST_F(RemoteFiles, UploadBeyondTheLimitFailsAndStoresNothing)
{
    test::ServerProcess small(database(), QStringLiteral("[limits]\nuploadBytes = 1000\n"));
    test::RemoteDesktop desktop(small.url());
    test::runTask(desktop.auth->signInWithEmail(QStringLiteral("alice@example.com"), test::kSeededPassword));
    const QString countFiles = QStringLiteral("SELECT count(*)::text FROM files");
    const QString before = database().value(countFiles);
    std::unique_ptr<FileUpload> upload(
        desktop.files->upload(QStringLiteral("files"), localFile(QStringLiteral("big"), pattern(5000)), QStringLiteral("big.bin")));
    EXPECT_THROW(test::runTask(upload->done()), PlatformError);
    EXPECT_EQ(upload->lastProgress().state, UploadProgress::State::Error);
    EXPECT_EQ(database().value(countFiles), before);
}

} // namespace

namespace {

// A member who did not store a file learns its size from the address alone, as
// a note's file tile does; addresses of anything else name no object.
TEST_F(RemoteFiles, AnyMemberFindsTheObjectAndItsSizeBehindAnAddress)
{
    const QByteArray bytes = pattern(70 * 1024 + 5);
    std::unique_ptr<FileUpload> upload(desktop("alice").files->upload(
        QStringLiteral("files"), localFile(QStringLiteral("a.bin"), bytes), QStringLiteral("Site plan #2 été.pdf")));
    test::runTask(upload->done(), 60000);
    const QUrl address = test::runTask(desktop("alice").files->downloadUrl(upload->objectName()));

    FileStore &bobs = *desktop("bob").files;
    const QString name = bobs.objectNameOf(address);
    EXPECT_EQ(name, upload->objectName());
    EXPECT_EQ(test::runTask(bobs.metadata(name)), (FileMetadata{bytes.size(), QStringLiteral("application/pdf")}));

    const auto moved = [&address](const std::function<void(QUrl &)> &change) {
        QUrl changed = address;
        change(changed);
        return changed;
    };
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

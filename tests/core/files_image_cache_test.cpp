#include "files/image_cache.h"
#include "support/test_support.h"
#include "values/platform_error.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace velmo;

namespace {

// Pictures on 127.0.0.1, counting the requests it serves.
class PictureServer {
public:
    PictureServer()
    {
        m_server.Get("/pictures/ada.png", [this](const httplib::Request &, httplib::Response &response) {
            ++requests;
            response.set_content(std::string("\x89PNG-ada", 8), "image/png");
        });
        m_server.Get("/pictures/broken.png", [this](const httplib::Request &, httplib::Response &response) {
            ++requests;
            response.status = 500;
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~PictureServer()
    {
        m_server.stop();
        m_thread.join();
    }
    QUrl url(const QString &path) const { return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path)); }

    std::atomic<int> requests{0};

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
};

void writeFile(const QString &path, const QByteArray &bytes, const QDateTime &modified = {})
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.flush();
    if (modified.isValid()) {
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }
}

PlatformError fetchError(ImageCache &cache, const QUrl &url)
{
    try {
        test::runTask(cache.fetch(url));
    } catch (const PlatformError &e) {
        return e;
    }
    ADD_FAILURE() << "no error for " << url.toString().toStdString();
    return PlatformError(PlatformError::Kind::Internal, QString());
}

class ImageCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        cacheDir = dir.filePath(QStringLiteral("cache/images"));
    }
    QTemporaryDir dir;
    QString cacheDir;
};

TEST_F(ImageCacheTest, OpeningRemovesEntriesOlderThanTheLimit)
{
    ImageCache cache(cacheDir);
    test::runTask(cache.open());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString old = cache.entryPath(QUrl(QStringLiteral("https://example.com/old.png")));
    const QString recent = cache.entryPath(QUrl(QStringLiteral("https://example.com/recent.png")));
    const QString foreign = QDir(cacheDir).filePath(QStringLiteral("notes.txt"));
    writeFile(old, "old", now.addDays(-16));
    writeFile(recent, "recent", now.addDays(-14));
    writeFile(foreign, "not ours", now.addDays(-100));

    ImageCache reopened(cacheDir);
    test::runTask(reopened.open(15));
    EXPECT_FALSE(QFileInfo::exists(old));
    EXPECT_TRUE(QFileInfo::exists(recent));
    EXPECT_TRUE(QFileInfo::exists(foreign)) << "only cache entries are removed";
}

TEST_F(ImageCacheTest, FileUrlIsServedFromTheCacheTheSecondTime)
{
    ImageCache cache(cacheDir);
    test::runTask(cache.open());
    const QString picture = dir.filePath(QStringLiteral("photo.png"));
    writeFile(picture, "first bytes");
    const QUrl url = QUrl::fromLocalFile(picture);

    EXPECT_EQ(test::runTask(cache.fetch(url)), QByteArray("first bytes"));
    writeFile(picture, "changed bytes");
    EXPECT_EQ(test::runTask(cache.fetch(url)), QByteArray("first bytes"));
    QFile::remove(picture);
    EXPECT_EQ(test::runTask(cache.fetch(url)), QByteArray("first bytes"));
}

TEST_F(ImageCacheTest, HttpUrlIsFetchedOnceAndKeptAcrossInstances)
{
    PictureServer server;
    const QUrl url = server.url(QStringLiteral("/pictures/ada.png"));
    {
        ImageCache cache(cacheDir);
        test::runTask(cache.open());
        EXPECT_EQ(test::runTask(cache.fetch(url)), QByteArray("\x89PNG-ada", 8));
        EXPECT_EQ(test::runTask(cache.fetch(url)), QByteArray("\x89PNG-ada", 8));
        EXPECT_EQ(server.requests.load(), 1);
    }
    ImageCache later(cacheDir);
    test::runTask(later.open());
    EXPECT_EQ(test::runTask(later.fetch(url)), QByteArray("\x89PNG-ada", 8));
    EXPECT_EQ(server.requests.load(), 1);
}

TEST_F(ImageCacheTest, EntryNamesAreHashesNeverPartsOfTheUrl)
{
    ImageCache cache(cacheDir);
    static const QRegularExpression hash(QStringLiteral("^[0-9a-f]{64}$"));
    QStringList names;
    for (const QString &address : {QStringLiteral("https://example.com/../../etc/passwd"),
                                   QStringLiteral("file:///home/ada/photo.png"),
                                   QStringLiteral("https://example.com/a.png?x=/../y")}) {
        const QFileInfo entry(cache.entryPath(QUrl(address)));
        EXPECT_EQ(entry.absolutePath(), QDir(cacheDir).absolutePath());
        EXPECT_TRUE(hash.match(entry.fileName()).hasMatch()) << entry.fileName().toStdString();
        names << entry.fileName();
    }
    names.removeDuplicates();
    EXPECT_EQ(names.size(), 3);
}

TEST_F(ImageCacheTest, FailuresSayWhatWentWrongAndAreNotCached)
{
    PictureServer server;
    ImageCache cache(cacheDir);
    cache.setTimeout(std::chrono::milliseconds(5000));
    test::runTask(cache.open());

    EXPECT_EQ(fetchError(cache, server.url(QStringLiteral("/pictures/missing.png"))).kind(),
              PlatformError::Kind::NotFound);
    EXPECT_EQ(fetchError(cache, server.url(QStringLiteral("/pictures/broken.png"))).kind(),
              PlatformError::Kind::Network);
    EXPECT_EQ(fetchError(cache, server.url(QStringLiteral("/pictures/broken.png"))).kind(),
              PlatformError::Kind::Network);
    EXPECT_EQ(server.requests.load(), 2) << "a failed fetch is tried again next time";
    EXPECT_EQ(fetchError(cache, QUrl::fromLocalFile(dir.filePath(QStringLiteral("nothing.png")))).kind(),
              PlatformError::Kind::NotFound);
    EXPECT_EQ(fetchError(cache, QUrl(QStringLiteral("ftp://example.com/a.png"))).kind(),
              PlatformError::Kind::Invalid);
    EXPECT_EQ(QDir(cacheDir).entryList(QDir::Files | QDir::Hidden), QStringList());
}

} // namespace

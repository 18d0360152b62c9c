/*
 * Exercises uploading into, and reading back from, a file store kept in a temporary directory.
 * Each test gets a fresh directory with the store's root at data/files inside it, while files to
 * upload lie beside the root under source, so one listing shows both what was stored and what
 * strayed. An upload reports through its progressed signal once the event loop runs and ends when
 * the task from done() completes. Its object name, made of a folder, a part of its own and a file
 * name, is what downloadUrl and metadata take. Handlers must be connected before the loop runs, or
 * they miss events.
 */
#include "files/local_file_store.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace velmo;

namespace {

class LocalFileStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // usable directory.
        ASSERT_TRUE(m_dir.isValid());
        // Two levels below the temporary directory, so that "../../source" from here leads to the
        // source files. The root is not created here; a test relies on it being absent until
        // something is stored.
        root = m_dir.filePath(QStringLiteral("data/files"));
        // The 16 KiB is the chunk size of the copy. Tests work out event counts and file sizes
        // from it.
        store = std::make_unique<LocalFileStore>(root, 16 * 1024);
    }

    // A local file (outside the store) with these bytes.
    QString sourceFile(const QString &name, const QByteArray &bytes)
    {
        QDir().mkpath(m_dir.filePath(QStringLiteral("source")));
        const QString path = m_dir.filePath(QStringLiteral("source/") + name);
        QFile file(path);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns a QString. The file is flushed and closed when the local QFile
        // goes out of scope.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Bytes that repeat after 251 positions, starting 7, 38, 69. As 16384 leaves 69 when divided
    // by 251, neighbouring chunks start at different points of the pattern, so a chunk that was
    // repeated or swapped with its neighbour shows up in a comparison.
    static QByteArray pattern(int size)
    {
        QByteArray bytes(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i)
            bytes[i] = static_cast<char>((i * 31 + 7) % 251);
        return bytes;
    }

    static QByteArray readUrl(const QUrl &url)
    {
        QFile file(url.toLocalFile());
        // A file that cannot be opened reads as empty bytes, which fails a comparison with any
        // non-empty content.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Every file under the temporary directory, relative to it.
    QStringList allFiles() const
    {
        QStringList files;
        // Hidden entries are included so that a leftover with a leading dot is found too. The
        // iterator gives no fixed order, hence the sort before lists are compared.
        QDirIterator it(m_dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(m_dir.path()).relativeFilePath(it.next());
        files.sort();
        return files;
    }

    QString root;
    std::unique_ptr<LocalFileStore> store;

private:
    // Private, so test bodies, which are subclasses of the fixture, work through root, sourceFile
    // and allFiles. The directory is deleted with the fixture.
    QTemporaryDir m_dir;
};

TEST_F(LocalFileStoreTest, ProgressEndsWithSuccessAndTheTotalBytes)
{
    // 102405 bytes are six full chunks of 16384 and a rest of 4101, so the last chunk is a short
    // one.
    const QByteArray bytes = pattern(100 * 1024 + 5);
    std::unique_ptr<FileUpload> upload(
        store->upload(QStringLiteral("taskDeliverables"), sourceFile(QStringLiteral("plan.pdf"), bytes),
                      QStringLiteral("plan.pdf")));
    std::vector<UploadProgress> events;
    bool allOnThisThread = true;
    // Connected without a context object, so the lambda runs directly in whichever thread emits
    // the signal. That is what makes the thread check inside it meaningful.
    QObject::connect(upload.get(), &FileUpload::progressed, [&](const UploadProgress &p) {
        events.push_back(p);
        allOnThisThread = allOnThisThread && QThread::currentThread() == QCoreApplication::instance()->thread();
    });
    EXPECT_TRUE(events.empty()) << "events come from the event loop, after the caller has connected";

    test::runTask(upload->done());
    ASSERT_GE(events.size(), 3u);
    EXPECT_TRUE(allOnThisThread);
    // Stops one short of the end: the last event is the Success checked below, and each Running
    // event is compared with its successor. Writing i + 1 < size also avoids an unsigned wrap for
    // an empty list.
    for (size_t i = 0; i + 1 < events.size(); ++i) {
        EXPECT_EQ(events[i].state, UploadProgress::State::Running);
        EXPECT_EQ(events[i].total, bytes.size());
        EXPECT_LE(events[i].transferred, events[i + 1].transferred);
    }
    // 102405 / 16384 is 6 in integer division, so at least seven events are required.
    EXPECT_GT(events.size(), size_t(bytes.size() / (16 * 1024))) << "one event per chunk";
    const UploadProgress last = events.back();
    EXPECT_EQ(last.state, UploadProgress::State::Success);
    EXPECT_EQ(last.transferred, bytes.size());
    EXPECT_EQ(last.total, bytes.size());

    const QUrl url = test::runTask(store->downloadUrl(upload->objectName()));
    EXPECT_TRUE(url.isLocalFile());
    EXPECT_EQ(readUrl(url), bytes);
}

// With no bytes to copy the upload must still reach Success and leave an object that has a URL,
// not end as an error or stay Running.
TEST_F(LocalFileStoreTest, EmptyFileSucceedsWithZeroBytes)
{
    std::unique_ptr<FileUpload> upload(
        store->upload(QStringLiteral("files"), sourceFile(QStringLiteral("empty.txt"), {}), QStringLiteral("empty.txt")));
    test::runTask(upload->done());
    EXPECT_EQ(upload->lastProgress().state, UploadProgress::State::Success);
    EXPECT_EQ(upload->lastProgress().total, 0);
    EXPECT_EQ(readUrl(test::runTask(store->downloadUrl(upload->objectName()))), QByteArray());
}

TEST_F(LocalFileStoreTest, TwoUploadsOfOneNameStaySeparate)
{
    const QByteArray first("first version");
    const QByteArray second("second, longer version");
    std::unique_ptr<FileUpload> a(store->upload(QStringLiteral("assetFiles"), sourceFile(QStringLiteral("a"), first),
                                                QStringLiteral("report.pdf")));
    std::unique_ptr<FileUpload> b(store->upload(QStringLiteral("assetFiles"), sourceFile(QStringLiteral("b"), second),
                                                QStringLiteral("report.pdf")));
    // Both uploads were started before either is waited for, so they may overlap. Only the middle
    // part of the object name keeps them apart, as folder and file name are the same.
    test::runTask(a->done());
    test::runTask(b->done());

    EXPECT_NE(a->objectName(), b->objectName());
    for (const FileUpload *upload : {a.get(), b.get()}) {
        const QStringList parts = upload->objectName().split(QLatin1Char('/'));
        ASSERT_EQ(parts.size(), 3);
        EXPECT_EQ(parts[0], QStringLiteral("assetFiles"));
        EXPECT_EQ(parts[2], QStringLiteral("report.pdf"));
    }
    EXPECT_EQ(readUrl(test::runTask(store->downloadUrl(a->objectName()))), first);
    EXPECT_EQ(readUrl(test::runTask(store->downloadUrl(b->objectName()))), second);
}

// A file name as the caller gives it, and the last part of the object name it must turn into. The
// literals are UTF-16 and are read up to their terminating zero.
struct HostileName {
    const char16_t *given;
    const char16_t *stored;
};

class HostileNameTest : public LocalFileStoreTest, public ::testing::WithParamInterface<HostileName> {};

// Checks the name rule twice: directly through safeFileName, and by a real upload whose result is
// looked up on disk.
TEST_P(HostileNameTest, StaysInsideTheUploadsOwnDirectory)
{
    const QString given = QString::fromUtf16(GetParam().given);
    const QString expected = QString::fromUtf16(GetParam().stored);
    EXPECT_EQ(LocalFileStore::safeFileName(given), expected);

    std::unique_ptr<FileUpload> upload(
        store->upload(QStringLiteral("files"), sourceFile(QStringLiteral("source.bin"), "payload"), given));
    test::runTask(upload->done());
    const QStringList parts = upload->objectName().split(QLatin1Char('/'));
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts[2], expected);

    const QString uploadDir = QDir(root).filePath(QStringLiteral("files/") + parts[1]);
    // The whole directory must hold exactly these two files, listed in sorted order. In the first
    // path, "data/files" is the root and the second "files" is the folder passed to upload.
    EXPECT_EQ(allFiles(), (QStringList{QStringLiteral("data/files/files/") + parts[1] + QLatin1Char('/') + expected,
                                       QStringLiteral("source/source.bin")}));
    const QUrl url = test::runTask(store->downloadUrl(upload->objectName()));
    EXPECT_EQ(QFileInfo(url.toLocalFile()).absolutePath(), uploadDir);
    EXPECT_EQ(readUrl(url), QByteArray("payload"));
}

// Both kinds of slash separate parts and the last part that is not empty counts, so "trailing/"
// gives "trailing". If that part is "." or "..", or there is none, the name becomes "file", as for
// "a/..". Each control character turns into one underscore, U+007F included. Three dots, a leading
// dot, spaces and letters beyond ASCII stay as they are.
INSTANTIATE_TEST_SUITE_P(
    LocalFileStore, HostileNameTest,
    ::testing::Values(HostileName{u"../../etc/passwd", u"passwd"}, HostileName{u"a/b", u"b"},
                      HostileName{u"/absolute/path.txt", u"path.txt"}, HostileName{u"..\\..\\win.ini", u"win.ini"},
                      HostileName{u"trailing/", u"trailing"}, HostileName{u".", u"file"}, HostileName{u"..", u"file"},
                      HostileName{u"a/..", u"file"}, HostileName{u"", u"file"}, HostileName{u"///", u"file"},
                      HostileName{u"bad\nname\t.txt", u"bad_name_.txt"}, HostileName{u"ctl\u0001x\u007f", u"ctl_x_"},
                      HostileName{u"...", u"..."}, HostileName{u".hidden", u".hidden"},
                      HostileName{u"Quarterly report 2024.pdf", u"Quarterly report 2024.pdf"},
                      HostileName{u"  spaced  name ", u"  spaced  name "},
                      HostileName{u"Über café 東京 😀.txt", u"Über café 東京 😀.txt"}));

TEST_F(LocalFileStoreTest, MissingSourceEndsInAnError)
{
    // Resolves to data/no-such-file, which nothing creates.
    std::unique_ptr<FileUpload> upload(store->upload(
        QStringLiteral("files"), QDir(root).filePath(QStringLiteral("../no-such-file")), QStringLiteral("x.txt")));
    std::vector<UploadProgress> events;
    QObject::connect(upload.get(), &FileUpload::progressed, [&](const UploadProgress &p) { events.push_back(p); });
    try {
        test::runTask(upload->done());
        // Reached only if no exception came; without it the test would pass on a silent success.
        ADD_FAILURE() << "done() did not throw";
    } catch (const PlatformError &e) {
        EXPECT_EQ(e.kind(), PlatformError::Kind::NotFound);
    }
    // The error is the sole event: no Running event comes before it, because the copy never began.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events.back().state, UploadProgress::State::Error);
    EXPECT_FALSE(upload->errorText().isEmpty());
    EXPECT_TRUE(allFiles().isEmpty());
}

// A folder name that climbs out of the root is refused through done(), not by upload() itself, and
// before the root directory has been created.
TEST_F(LocalFileStoreTest, UnknownFolderIsRefused)
{
    std::unique_ptr<FileUpload> upload(
        store->upload(QStringLiteral("../outside"), sourceFile(QStringLiteral("s"), "x"), QStringLiteral("x.txt")));
    EXPECT_THROW(test::runTask(upload->done()), PlatformError);
    EXPECT_EQ(upload->errorKind(), PlatformError::Kind::Invalid);
    EXPECT_FALSE(QFileInfo::exists(root));
}

TEST_F(LocalFileStoreTest, AbandonedUploadLeavesNothingBehind)
{
    // 64 chunks, so at the first event most of the copy is still to come.
    const QString source = sourceFile(QStringLiteral("big.bin"), pattern(64 * 16 * 1024));
    // A raw pointer, because the upload deletes itself through deleteLater; a unique_ptr would
    // delete it a second time.
    auto *upload = store->upload(QStringLiteral("files"), source, QStringLiteral("big.bin"));
    // Dropped by its owner at the first event, when the copy has only just begun.
    QObject::connect(upload, &FileUpload::progressed, upload, &QObject::deleteLater);
    QPointer<FileUpload> watched(upload);
    // Taken while the upload still exists. Section 1 of "files/<part>/big.bin" is the directory
    // that belongs to this upload.
    const QString uploadDir
        = QDir(root).filePath(QStringLiteral("files/") + upload->objectName().section(QLatin1Char('/'), 1, 1));
    ASSERT_TRUE(test::waitUntil([&] { return watched.isNull(); }));
    // Waited for separately, since the directory may vanish some time after the object does.
    EXPECT_TRUE(test::waitUntil([&] { return !QFileInfo::exists(uploadDir); }));
    EXPECT_EQ(allFiles(), QStringList{QStringLiteral("source/big.bin")});
}

// An object name that must not be served, with the kind of error both lookups have to report.
struct RefusedName {
    const char16_t *objectName;
    PlatformError::Kind kind;
};

class DownloadUrlRefusalTest : public LocalFileStoreTest, public ::testing::WithParamInterface<RefusedName> {};

TEST_P(DownloadUrlRefusalTest, Throws)
{
    // A file beside the store that a crafted name would reach.
    QDir().mkpath(root);
    sourceFile(QStringLiteral("secret.txt"), "secret");
    const QString name = QString::fromUtf16(GetParam().objectName);
    try {
        test::runTask(store->downloadUrl(name));
        ADD_FAILURE() << "no error from downloadUrl";
    } catch (const PlatformError &e) {
        EXPECT_EQ(e.kind(), GetParam().kind);
    }
    // metadata takes the same names as downloadUrl and must refuse them with the same kind.
    try {
        test::runTask(store->metadata(name));
        ADD_FAILURE() << "no error from metadata";
    } catch (const PlatformError &e) {
        EXPECT_EQ(e.kind(), GetParam().kind);
    }
}

// NotFound is for a well-formed name with nothing behind it; the others are Invalid by their form.
// "../../source/secret.txt" would lead from data/files to the real secret file. The backslash case
// splits into three parts at its slashes, so counting parts is not enough to refuse it.
INSTANTIATE_TEST_SUITE_P(
    LocalFileStore, DownloadUrlRefusalTest,
    ::testing::Values(RefusedName{u"files/abc/missing.txt", PlatformError::Kind::NotFound},
                      RefusedName{u"files/abc", PlatformError::Kind::Invalid},
                      RefusedName{u"../../source/secret.txt", PlatformError::Kind::Invalid},
                      RefusedName{u"files/../../../source/secret.txt", PlatformError::Kind::Invalid},
                      RefusedName{u"files/..\\..\\x/secret.txt", PlatformError::Kind::Invalid},
                      RefusedName{u"/etc/passwd", PlatformError::Kind::Invalid},
                      RefusedName{u"", PlatformError::Kind::Invalid}));

struct MetadataCase {
    const char *fileName;
    int size;
    const char *contentType;
};

class LocalFileMetadataTest : public LocalFileStoreTest, public ::testing::WithParamInterface<MetadataCase> {};

// The source is called src.bin and holds pattern bytes in each case, so the expected type can come
// only from the name given to upload.
TEST_P(LocalFileMetadataTest, GivesSizeAndTypeOfTheStoredObject)
{
    const MetadataCase c = GetParam();
    const QString name = QString::fromUtf8(c.fileName);
    std::unique_ptr<FileUpload> upload(
        store->upload(QStringLiteral("assetFiles"), sourceFile(QStringLiteral("src.bin"), pattern(c.size)), name));
    test::runTask(upload->done());
    const FileMetadata meta = test::runTask(store->metadata(upload->objectName()));
    EXPECT_EQ(meta.size, c.size);
    EXPECT_EQ(meta.contentType, QString::fromUtf8(c.contentType));
}

// Covers an ending in capitals, an empty file, and a name without an ending, which falls back to
// the general binary type.
INSTANTIATE_TEST_SUITE_P(LocalFileStore, LocalFileMetadataTest,
                         ::testing::Values(MetadataCase{"plan.pdf", 40000, "application/pdf"},
                                           MetadataCase{"photo.PNG", 10, "image/png"},
                                           MetadataCase{"notes.txt", 0, "text/plain"},
                                           MetadataCase{"no ending", 5, "application/octet-stream"}));

// The name is well formed and something exists under it, so the refusal has to come from where the
// link leads. Both lookups must make that check.
TEST_F(LocalFileStoreTest, LinkOutOfTheStoreIsNotServed)
{
    const QString outside = sourceFile(QStringLiteral("secret.txt"), "secret");
    QDir().mkpath(QDir(root).filePath(QStringLiteral("files/abc")));
    ASSERT_TRUE(QFile::link(outside, QDir(root).filePath(QStringLiteral("files/abc/secret.txt"))));
    EXPECT_THROW(test::runTask(store->downloadUrl(QStringLiteral("files/abc/secret.txt"))), PlatformError);
    EXPECT_THROW(test::runTask(store->metadata(QStringLiteral("files/abc/secret.txt"))), PlatformError);
}

} // namespace

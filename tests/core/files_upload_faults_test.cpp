// Uploads into the local file store that must not be stored: a source file that
// changes size while it is copied ends in an error and leaves nothing behind;
// what is stored is readable by the owner alone.

#include "files/local_file_store.h"
#include "support/test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace velmo;

namespace {

constexpr qint64 kChunk = 4096;
constexpr qint64 kSize = 64 * kChunk;

class UploadFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = dir.filePath(QStringLiteral("data/files"));
        store = std::make_unique<LocalFileStore>(root, kChunk);
        source = dir.filePath(QStringLiteral("source.bin"));
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(kSize, 'v'));
    }

    QStringList storedFiles() const
    {
        QStringList files;
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        return files;
    }

    static mode_t modeOf(const QString &path)
    {
        struct stat info {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
        return info.st_mode & 07777;
    }

    QTemporaryDir dir;
    QString root;
    QString source;
    std::unique_ptr<LocalFileStore> store;
};

struct ChangeCase {
    const char *name;
    // Done to the source once the first chunk has been copied.
    void (*change)(const QString &source);
};

class SourceChangesDuringUpload : public UploadFaults, public ::testing::WithParamInterface<ChangeCase> {};

// The copy is between two chunks when the progress event arrives: the source is
// changed there, while the upload runs, as another program writing it would.
TEST_P(SourceChangesDuringUpload, EndsInAnErrorAndStoresNothing)
{
    std::unique_ptr<FileUpload> upload(store->upload(QStringLiteral("taskDeliverables"), source,
                                                     QStringLiteral("report.pdf")));
    bool changed = false;
    QObject::connect(upload.get(), &FileUpload::progressed, [&](const UploadProgress &p) {
        if (!changed && p.transferred > 0) {
            changed = true;
            GetParam().change(source);
        }
    });
    try {
        test::runTask(upload->done());
        ADD_FAILURE() << "a torn copy was reported as stored";
    } catch (const PlatformError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("changed while it was being uploaded")))
            << e.message().toStdString();
    }
    EXPECT_TRUE(changed);
    EXPECT_EQ(upload->lastProgress().state, UploadProgress::State::Error);
    EXPECT_EQ(storedFiles(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Upload, SourceChangesDuringUpload,
    ::testing::Values(ChangeCase{"shrinks",
                                 [](const QString &path) {
                                     QFile file(path);
                                     ASSERT_TRUE(file.resize(kSize / 2));
                                 }},
                      ChangeCase{"truncatedToNothing",
                                 [](const QString &path) {
                                     QFile file(path);
                                     ASSERT_TRUE(file.resize(0));
                                 }},
                      ChangeCase{"grows",
                                 [](const QString &path) {
                                     QFile file(path);
                                     ASSERT_TRUE(file.open(QIODevice::Append));
                                     file.write(QByteArray(kChunk * 3, 'w'));
                                 }}),
    [](const auto &info) { return std::string(info.param.name); });

// Stored files and their directories are the owner's alone, whatever the umask.
TEST_F(UploadFaults, StoredFileIsTheOwnersAlone)
{
    const mode_t previous = ::umask(022);
    std::unique_ptr<FileUpload> upload(store->upload(QStringLiteral("assetFiles"), source, QStringLiteral("a.bin")));
    test::runTask(upload->done());
    ::umask(previous);
    const QString stored = QDir(root).filePath(upload->objectName());
    EXPECT_EQ(QFileInfo(stored).size(), kSize);
    EXPECT_EQ(modeOf(stored), mode_t(0600));
    EXPECT_EQ(modeOf(QFileInfo(stored).absolutePath()), mode_t(0700));
    EXPECT_EQ(modeOf(QDir(root).filePath(QStringLiteral("assetFiles"))), mode_t(0700));
}

} // namespace

#include "files/local_file_store.h"

#include "files/private_files.h"

#include "values/ids.h"
#include "values/paths.h"

#include <QCoroFuture>
#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>

namespace velmo {

namespace {

const QString kFallbackName = QStringLiteral("file");

// Gives the store access to the reporting side of an upload.
class LocalFileUpload : public FileUpload {
public:
    using FileUpload::FileUpload;
    using FileUpload::fail;
    using FileUpload::report;
    using FileUpload::setObjectNameValue;
};

// One copy from a local file into the store. Every method but the constructor
// runs on a worker thread, one step at a time; the files are opened and closed there.
class CopyJob {
public:
    CopyJob(QString sourcePath, QString uploadDir, QString targetPath, qint64 chunkSize)
        : m_sourcePath(std::move(sourcePath)), m_uploadDir(std::move(uploadDir)),
          m_targetPath(std::move(targetPath)), m_chunkSize(chunkSize)
    {
    }

    bool open()
    {
        const QFileInfo info(m_sourcePath);
        if (!info.exists())
            return failed(PlatformError::Kind::NotFound, QStringLiteral("The file %1 does not exist").arg(m_sourcePath));
        if (!info.isFile())
            return failed(PlatformError::Kind::Invalid, QStringLiteral("%1 is not a file").arg(m_sourcePath));
        m_source = std::make_unique<QFile>(m_sourcePath);
        if (!m_source->open(QIODevice::ReadOnly))
            return failed(PlatformError::Kind::Internal,
                          QStringLiteral("Cannot read %1: %2").arg(m_sourcePath, m_source->errorString()));
        total = m_source->size();
        if (!ensurePrivateDirectory(m_uploadDir))
            return failed(PlatformError::Kind::Internal, QStringLiteral("Cannot create the directory %1").arg(m_uploadDir));
        m_target = std::make_unique<QSaveFile>(m_targetPath);
        if (!m_target->open(QIODevice::WriteOnly))
            return failed(PlatformError::Kind::Internal,
                          QStringLiteral("Cannot store the file: %1").arg(m_target->errorString()));
        // Stored files are the user's alone, whatever the umask.
        if (!m_target->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            return failed(PlatformError::Kind::Internal,
                          QStringLiteral("Cannot store the file: %1").arg(m_target->errorString()));
        return true;
    }

    bool copyChunk()
    {
        const QByteArray chunk = m_source->read(m_chunkSize);
        if (chunk.isEmpty()) {
            if (!m_source->atEnd() && m_source->error() != QFileDevice::NoError)
                return failed(PlatformError::Kind::Internal,
                              QStringLiteral("Cannot read %1: %2").arg(m_sourcePath, m_source->errorString()));
            atEnd = true;
            return copiedWhole();
        }
        if (m_target->write(chunk) != chunk.size())
            return failed(PlatformError::Kind::Internal,
                          QStringLiteral("Cannot store the file: %1").arg(m_target->errorString()));
        copied += chunk.size();
        if (copied > total)
            return copiedWhole();
        atEnd = m_source->atEnd();
        return atEnd ? copiedWhole() : true;
    }

    bool commit()
    {
        m_source.reset();
        const bool ok = m_target->commit();
        const QString error = m_target->errorString();
        m_target.reset();
        if (!ok) {
            discard();
            return failed(PlatformError::Kind::Internal, QStringLiteral("Cannot store the file: %1").arg(error));
        }
        return true;
    }

    // Leaves nothing of the upload behind.
    void discard()
    {
        m_source.reset();
        if (m_target)
            m_target->cancelWriting();
        m_target.reset();
        QDir(m_uploadDir).removeRecursively();
    }

    qint64 total = 0;
    qint64 copied = 0;
    bool atEnd = false;
    PlatformError::Kind errorKind = PlatformError::Kind::Internal;
    QString error;

private:
    // A file that shrank or grew while it was read would be stored torn: the
    // copy must hold exactly the bytes the file had when the upload started.
    bool copiedWhole()
    {
        if (copied == total)
            return true;
        return failed(PlatformError::Kind::Internal,
                      QStringLiteral("The file %1 changed while it was being uploaded").arg(m_sourcePath));
    }

    bool failed(PlatformError::Kind kind, const QString &text)
    {
        errorKind = kind;
        error = text;
        return false;
    }

    QString m_sourcePath;
    QString m_uploadDir;
    QString m_targetPath;
    qint64 m_chunkSize;
    std::unique_ptr<QFile> m_source;
    std::unique_ptr<QSaveFile> m_target;
};

// Each file step runs on a worker; the events are emitted here, on the thread
// that started the upload. A deleted upload stops the copy after the running chunk.
QCoro::Task<> copyInChunks(QPointer<LocalFileUpload> upload, std::shared_ptr<CopyJob> job)
{
    // Nothing is reported before the caller has had the upload in hand: a step whose
    // result is ready at once would otherwise go on inside upload().
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    QFuture<bool> opening = QtConcurrent::run([job] { return job->open(); });
    bool ok = co_await opening;
    if (ok && upload)
        upload->report({0, job->total, UploadProgress::State::Running});
    while (ok && !job->atEnd && upload) {
        const qint64 before = job->copied;
        QFuture<bool> copying = QtConcurrent::run([job] { return job->copyChunk(); });
        ok = co_await copying;
        if (ok && upload && job->copied > before)
            upload->report({job->copied, job->total, UploadProgress::State::Running});
    }
    if (ok && upload) {
        QFuture<bool> committing = QtConcurrent::run([job] { return job->commit(); });
        ok = co_await committing;
    } else {
        QFuture<void> discarding = QtConcurrent::run([job] { job->discard(); });
        co_await discarding;
    }
    if (!upload)
        co_return;
    if (ok)
        upload->report({job->copied, job->copied, UploadProgress::State::Success});
    else
        upload->fail(job->error, job->errorKind);
}

} // namespace

LocalFileStore::LocalFileStore(QString root, qint64 chunkSize)
    : m_root(QDir::cleanPath(QDir(root).absolutePath())), m_chunkSize(std::max<qint64>(chunkSize, 1))
{
}

QString LocalFileStore::safeFileName(const QString &fileName)
{
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    const QStringList components = fileName.split(separators, Qt::SkipEmptyParts);
    QString name = components.isEmpty() ? QString() : components.last();
    for (QChar &c : name) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    }
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return kFallbackName;
    return name;
}

FileUpload *LocalFileStore::upload(const QString &folder, const QString &localPath, const QString &fileName,
                                   QObject *parent)
{
    auto *upload = new LocalFileUpload(parent);
    if (!isValidPathSegment(folder)) {
        // Reported from the event loop like every other outcome, after the caller has connected.
        QPointer<LocalFileUpload> guard(upload);
        QMetaObject::invokeMethod(
            upload,
            [guard, folder] {
                if (guard)
                    guard->fail(QStringLiteral("\"%1\" is not a folder of the file store").arg(folder.left(64)),
                                PlatformError::Kind::Invalid);
            },
            Qt::QueuedConnection);
        return upload;
    }
    const QString id = generateId();
    const QString name = safeFileName(fileName);
    upload->setObjectNameValue(folder + QLatin1Char('/') + id + QLatin1Char('/') + name);
    const QString uploadDir = QDir(m_root).filePath(folder + QLatin1Char('/') + id);
    auto job = std::make_shared<CopyJob>(localPath, uploadDir, QDir(uploadDir).filePath(name), m_chunkSize);
    copyInChunks(QPointer<LocalFileUpload>(upload), job);
    return upload;
}

namespace {

// The stored file of an object name; throws Invalid for a name that could lead
// outside the root and NotFound when nothing is stored under it. Runs on a worker.
QFileInfo storedFile(const QString &root, const QString &objectName)
{
    const QStringList segments = objectName.split(QLatin1Char('/'));
    if (segments.size() != 3 || !std::all_of(segments.begin(), segments.end(), isValidPathSegment))
        throw PlatformError(PlatformError::Kind::Invalid,
                            QStringLiteral("\"%1\" does not name a stored file").arg(objectName.left(200)));
    const QFileInfo info(QDir(root).filePath(objectName));
    // Links must not lead out of the store either.
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    if (!info.isFile() || canonicalRoot.isEmpty() || !info.canonicalFilePath().startsWith(canonicalRoot + QLatin1Char('/')))
        throw PlatformError(PlatformError::Kind::NotFound, QStringLiteral("No stored file \"%1\"").arg(objectName));
    return info;
}

// Worker results travel as values; the error is rethrown on the caller's thread.
template<typename T>
struct Checked {
    std::optional<T> value;
    std::exception_ptr error;
};

template<typename Fn>
auto checked(Fn fn) -> Checked<decltype(fn())>
{
    Checked<decltype(fn())> out;
    try {
        out.value.emplace(fn());
    } catch (...) {
        out.error = std::current_exception();
    }
    return out;
}

} // namespace

QCoro::Task<QUrl> LocalFileStore::downloadUrl(QString objectName)
{
    const QString root = m_root;
    QFuture<Checked<QString>> looking =
        QtConcurrent::run([root, objectName] { return checked([&] { return storedFile(root, objectName).filePath(); }); });
    Checked<QString> found = co_await looking;
    if (found.error)
        std::rethrow_exception(found.error);
    co_return QUrl::fromLocalFile(*found.value);
}

QCoro::Task<FileMetadata> LocalFileStore::metadata(QString objectName)
{
    const QString root = m_root;
    QFuture<Checked<FileMetadata>> looking = QtConcurrent::run([root, objectName] {
        return checked([&] {
            const QFileInfo info = storedFile(root, objectName);
            // By the file's own name, as the uploader named it; the bytes are not sniffed.
            const QMimeType type = QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
            return FileMetadata{info.size(), type.name()};
        });
    });
    Checked<FileMetadata> found = co_await looking;
    if (found.error)
        std::rethrow_exception(found.error);
    co_return *found.value;
}

QString LocalFileStore::objectNameOf(const QUrl &downloadUrl) const
{
    if (!downloadUrl.isLocalFile())
        return {};
    const QString path = QDir::cleanPath(downloadUrl.toLocalFile());
    if (!path.startsWith(m_root + QLatin1Char('/')))
        return {};
    // metadata() and downloadUrl() check the name itself (three segments, no way out of the root).
    return path.mid(m_root.size() + 1);
}

} // namespace velmo

#pragma once

#include "files/file_store.h"

namespace velmo {

// Files kept on this machine under one root directory (the data directory's
// "files"): every upload gets a directory of its own, so the object name is
// "<folder>/<random id>/<file name>" and two uploads of one name never collide.
// Download URLs are file:// URLs of the stored files.
class LocalFileStore : public FileStore {
public:
    static constexpr qint64 kDefaultChunkSize = 256 * 1024;

    // chunkSize: how many bytes are copied between two progress events.
    explicit LocalFileStore(QString root, qint64 chunkSize = kDefaultChunkSize);

    // Copies the file in chunks on a worker thread; the progress events arrive on
    // the calling thread. Deleting the upload stops the copy and leaves nothing behind.
    FileUpload *upload(const QString &folder, const QString &localPath, const QString &fileName,
                       QObject *parent = nullptr) override;
    // Throws Invalid for a name that is not an object name of this store (one that
    // would lead outside the root), NotFound when no such object was stored.
    QCoro::Task<QUrl> downloadUrl(QString objectName) override;
    // The file's size on disk; the content type follows the file name's ending.
    QCoro::Task<FileMetadata> metadata(QString objectName) override;
    // The file's path under the root, for a file:// address of a stored file.
    QString objectNameOf(const QUrl &downloadUrl) const override;

    QString root() const { return m_root; }

    // The last component of fileName ("/" and "\" both separate), made fit to be a
    // file name: control characters become "_", and an empty name, "." or ".."
    // becomes "file". Ordinary names, spaces and non-ASCII letters stay as they are.
    static QString safeFileName(const QString &fileName);

private:
    QString m_root;
    qint64 m_chunkSize;
};

} // namespace velmo

#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace velmo::server {

class PgPool;

struct StoredFile {
    QString objectName; // "<folder>/<id>/<file name>"
    QString contentType;
    qint64 size = 0;
};

// Files kept in PostgreSQL in chunks of kChunkSize bytes, so every server
// instance serves every file and no file is ever held whole in memory. A file
// is read through a download token: 32 random bytes, of which only the hash
// is stored.
class FileService {
public:
    static constexpr int kChunkSize = 256 * 1024;

    explicit FileService(PgPool &pool) : m_pool(pool) {}

    // Feeds an upload's body in pieces as it arrives; the chunks go to the
    // database as they fill. Nothing is visible before finish(); a writer
    // destroyed before finish() leaves nothing behind.
    class Writer {
    public:
        virtual ~Writer() = default;
        // Throws ApiError(413) once more than the limit has arrived.
        virtual void append(const char *data, std::size_t size) = 0;
        // Commits the file and returns it with its first download token.
        virtual std::pair<StoredFile, QString> finish() = 0;
    };

    // folder and fileName are checked (ApiError 400); the name is cut to its last component.
    std::unique_ptr<Writer> startUpload(const QString &owner, const QString &folder, const QString &fileName,
                                        const QString &contentType, qint64 limit);

    // A new download token for a file the caller stored (ApiError 403/404 otherwise).
    QString issueToken(const QString &caller, const QString &objectName);
    StoredFile metadata(const QString &objectName);
    // The file that this token opens; ApiError(403) for a wrong token, 404 for no such file.
    StoredFile openWithToken(const QString &objectName, const QString &token);
    // Bytes [offset, offset + length) of the file, at most one chunk's worth.
    QByteArray readPart(const QString &objectName, qint64 offset, qint64 length);

    // The path of the download address: "/v1/files/<folder>/<id>/<name>?token=...".
    static QString downloadPath(const QString &objectName, const QString &token);

private:
    PgPool &m_pool;
};

} // namespace velmo::server

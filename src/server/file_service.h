#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace velmo::server {

class PgPool;

struct StoredFile {
    QString objectName; // "<folder>/<id>/<file name>"
    QString contentType;
    qint64 size = 0;
};

// How a download is served: the stored type only for a short list of types a
// browser shows without running anything, everything else as an attachment of
// type application/octet-stream, so that an uploaded page or drawing never
// runs in the server's origin.
struct FilePresentation {
    QByteArray contentType;
    bool attachment = true;
    QString fileName;
    // The Content-Disposition header: inline or attachment, with the file name
    // in RFC 5987 form (filename*=UTF-8''...).
    QByteArray contentDisposition() const;
};

struct FileSettings {
    qint64 uploadLimitBytes = 100LL * 1024 * 1024;
    // How long a download address works.
    std::chrono::seconds addressLifetime = std::chrono::hours(4);
    // A file no document refers to is removed by the sweep once it is this old:
    // the desktop writes the document that refers to a fresh upload right after it.
    std::chrono::seconds unreferencedGrace = std::chrono::hours(24);
    // An upload that received nothing for this long was abandoned (the server
    // stopped in the middle of it).
    std::chrono::seconds abandonedUpload = std::chrono::hours(1);
};

// Files kept in PostgreSQL in chunks of kChunkSize bytes, so every server
// instance serves every file and no file is ever held whole in memory. A file
// is read through a download token: 32 random bytes, of which only the hash
// is stored, valid for FileSettings::addressLifetime.
//
// Who may read a file (ask for an address, see its size): the uploader, and
// every user whose own tree holds a document that refers to it (its id appears
// in the document's stored bytes, as it does in the addresses and object
// names desktops keep), or any user when a user document refers to it (user
// documents, with their profile photos, are readable by everyone signed in).
class FileService {
public:
    static constexpr int kChunkSize = 256 * 1024;
    // An upload's body goes to the database in short transactions of this many bytes.
    static constexpr int kFlushBytes = 4 * kChunkSize;

    explicit FileService(PgPool &pool, FileSettings settings = {}) : m_pool(pool), m_settings(settings) {}

    // Feeds an upload's body in pieces as it arrives; the chunks go to the
    // database in short transactions as they fill, so no database connection
    // is held while the body arrives. The file becomes visible with finish(),
    // only once exactly the announced length arrived; a writer destroyed before
    // (the peer went away, a deadline passed) removes what it wrote.
    class Writer {
    public:
        virtual ~Writer() = default;
        // Throws ApiError(400) once more than the announced length has arrived.
        virtual void append(const char *data, std::size_t size) = 0;
        // Commits the file and returns it with its first download token.
        // ApiError(400) unless exactly the announced length arrived.
        virtual std::pair<StoredFile, QString> finish() = 0;
    };

    // folder and fileName are checked (ApiError 400); the name is cut to its
    // last component. announcedLength is the body's Content-Length: 413 beyond
    // the upload limit. The upload is recorded ("uploading") before this returns.
    std::unique_ptr<Writer> startUpload(const QString &owner, const QString &folder, const QString &fileName,
                                        const QString &contentType, qint64 announcedLength);

    // A new download token for a file the caller may read (ApiError 403/404 otherwise).
    QString issueToken(const QString &caller, const QString &objectName);
    // A file the caller may read (ApiError 403/404 otherwise).
    StoredFile metadata(const QString &caller, const QString &objectName);
    // The file that this token opens; ApiError(403) for a wrong token, 410 for
    // an expired one, 404 for no such file.
    StoredFile openWithToken(const QString &objectName, const QString &token);
    // Bytes [offset, offset + length) of the file, at most one chunk's worth.
    QByteArray readPart(const QString &objectName, qint64 offset, qint64 length);

    static FilePresentation presentation(const StoredFile &file);

    struct SweepResult {
        qint64 abandonedUploads = 0;
        qint64 unreferencedFiles = 0;
        qint64 expiredTokens = 0;
    };
    // Housekeeping: removes uploads abandoned mid-way, files no document refers
    // to any more (past the grace period) and long expired tokens.
    SweepResult sweep();

    std::chrono::seconds addressLifetime() const { return m_settings.addressLifetime; }

    // The path of the download address: "/v1/files/<folder>/<id>/<name>?token=...".
    static QString downloadPath(const QString &objectName, const QString &token);

private:
    PgPool &m_pool;
    const FileSettings m_settings;
};

} // namespace velmo::server

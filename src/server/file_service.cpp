#include "file_service.h"

#include "api_error.h"
#include "pg_pool.h"

#include "values/ids.h"
#include "values/paths.h"

#include <QDebug>
#include <QRegularExpression>
#include <QUrl>

#include <sodium.h>

namespace velmo::server {

namespace {

constexpr int kTokenBytes = 32;

QByteArray hashOf(const QByteArray &bytes)
{
    QByteArray hash(crypto_generichash_BYTES, Qt::Uninitialized);
    crypto_generichash(reinterpret_cast<unsigned char *>(hash.data()), std::size_t(hash.size()),
                       reinterpret_cast<const unsigned char *>(bytes.constData()), std::size_t(bytes.size()), nullptr, 0);
    return hash;
}

// A fresh token for the file, stored as its hash until the lifetime ends.
QString insertToken(PgConnection &db, const QString &fileId, std::chrono::seconds lifetime)
{
    QByteArray token(kTokenBytes, Qt::Uninitialized);
    randombytes_buf(token.data(), std::size_t(token.size()));
    db.exec("INSERT INTO file_tokens (token_hash, file_id, expires_at) "
            "VALUES ($1, $2, now() + $3::bigint * interval '1 second')",
            PgParams().bytes(hashOf(token)).text(fileId).integer(lifetime.count()));
    return QString::fromLatin1(token.toHex());
}

// The last component of the name, fit to be a file name (as the embedded store keeps it).
QString safeFileName(const QString &fileName)
{
    QString name = fileName.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
    for (QChar &c : name) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    }
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("file");
    return name.left(255);
}

// The media type the client named, without parameters and in lower case, when
// it has the form type/subtype; application/octet-stream otherwise.
QString mediaType(const QString &contentType)
{
    static const QRegularExpression form(QStringLiteral("^[a-z0-9!#$&^_.+-]{1,64}/[a-z0-9!#$&^_.+-]{1,127}$"));
    const QString type = contentType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    return form.match(type).hasMatch() ? type : QStringLiteral("application/octet-stream");
}

void checkObjectName(const QString &objectName)
{
    const QStringList segments = objectName.split(QLatin1Char('/'));
    if (segments.size() != 3 || !std::all_of(segments.begin(), segments.end(), isValidPathSegment))
        throw ApiError::invalid(QStringLiteral("\"%1\" does not name a stored file").arg(objectName.left(200)));
}

ApiError noSuchFile(const QString &objectName)
{
    return ApiError::notFound(QStringLiteral("No stored file \"%1\"").arg(objectName.left(200)));
}

// The ready file of that name with whether the caller may read it ($1 object
// name, $2 caller, [$3, $4) the collections of the caller's tree). One
// statement: the uploader, or a document that names the file's id between
// slashes (as its object name and address do) in the caller's own tree, read
// through the primary key's range over the tree's collections, or in the user
// documents (one small document per account). It costs a scan of the bytes of
// the caller's own tree plus the user documents, bounded in time by
// kReaderCheckTimeout.
const char *const kFileForReader =
    "SELECT f.object_name, f.content_type, f.size, f.id, f.owner = $2 OR EXISTS ("
    "  SELECT 1 FROM documents d"
    "  WHERE (d.collection = 'users' OR (d.collection >= $3 AND d.collection < $4))"
    "    AND position(convert_to('/' || f.id || '/', 'UTF8') IN d.data) > 0) "
    "FROM files f WHERE f.object_name = $1 AND f.state = 'ready'";
const char *const kReaderCheckTimeout = "SET LOCAL statement_timeout = 2000";

struct ReadableFile {
    StoredFile file;
    QString id;
};

ReadableFile readableFile(PgConnection &db, const QString &caller, const QString &objectName)
{
    checkObjectName(objectName);
    const QString tree = QStringLiteral("users/") + caller;
    db.exec(kReaderCheckTimeout);
    PgResult rows = [&] {
        try {
            return db.exec(kFileForReader, PgParams()
                                               .text(objectName)
                                               .text(caller)
                                               .text(tree + QLatin1Char('/'))
                                               .text(tree + QLatin1Char('0')));
        } catch (const PgError &error) {
            if (error.sqlState() == "57014") // query_canceled: the time limit passed
                throw ApiError::unavailable(QStringLiteral("Checking who may read the file took too long"));
            throw;
        }
    }();
    if (rows.rows() == 0)
        throw noSuchFile(objectName);
    if (!rows.boolean(0, 4))
        throw ApiError::permission(
            QStringLiteral("Only who stored a file and the members of a project that refers to it may read it"));
    return {{rows.text(0, 0), rows.text(0, 1), rows.bigint(0, 2)}, rows.text(0, 3)};
}

class ChunkWriter : public FileService::Writer {
public:
    ChunkWriter(PgPool &pool, QString id, StoredFile file, std::chrono::seconds addressLifetime)
        : m_pool(pool), m_id(std::move(id)), m_file(std::move(file)), m_addressLifetime(addressLifetime)
    {
        m_buffer.reserve(FileService::kFlushBytes);
    }

    // Unfinished: nothing of it was ever visible; its rows go now (the sweep
    // removes them should the database be out of reach).
    ~ChunkWriter() override
    {
        if (m_finished)
            return;
        try {
            m_pool.inTransaction([this](PgConnection &db) {
                db.exec("DELETE FROM files WHERE id = $1 AND state = 'uploading'", PgParams().text(m_id));
            });
        } catch (const std::exception &error) {
            qWarning().noquote() << "an unfinished upload stays for the sweep:" << error.what();
        }
    }

    void append(const char *data, std::size_t size) override
    {
        m_received += qint64(size);
        if (m_received > m_file.size)
            throw ApiError::invalid(QStringLiteral("The body is longer than its announced %1 bytes").arg(m_file.size));
        while (size > 0) {
            const std::size_t room = std::size_t(FileService::kFlushBytes) - std::size_t(m_buffer.size());
            const std::size_t take = std::min(room, size);
            m_buffer.append(data, qsizetype(take));
            data += take;
            size -= take;
            if (m_buffer.size() == FileService::kFlushBytes)
                flush();
        }
    }

    std::pair<StoredFile, QString> finish() override
    {
        if (m_received != m_file.size)
            throw ApiError::invalid(QStringLiteral("The upload ended after %1 of its announced %2 bytes; nothing was stored")
                                        .arg(m_received)
                                        .arg(m_file.size));
        flush();
        const QString token = m_pool.inTransaction([this](PgConnection &db) {
            stillUploading(db, "UPDATE files SET state = 'ready', updated_at = now() WHERE id = $1 AND state = 'uploading'");
            return insertToken(db, m_id, m_addressLifetime);
        });
        m_finished = true;
        return {m_file, token};
    }

private:
    // The buffered bytes, as whole chunks and a last short one, in one short transaction.
    void flush()
    {
        if (m_buffer.isEmpty())
            return;
        m_pool.inTransaction([this](PgConnection &db) {
            stillUploading(db, "UPDATE files SET updated_at = now() WHERE id = $1 AND state = 'uploading'");
            for (qsizetype at = 0; at < m_buffer.size(); at += FileService::kChunkSize)
                db.exec("INSERT INTO file_chunks (file_id, seq, data) VALUES ($1, $2, $3)",
                        PgParams().text(m_id).integer(m_seq++).bytes(m_buffer.mid(at, FileService::kChunkSize)));
        });
        m_buffer.clear();
    }

    // Runs the update of the upload's row; the row is gone when the sweep took it for abandoned.
    void stillUploading(PgConnection &db, const char *update)
    {
        if (db.exec(update, PgParams().text(m_id)).affected() == 0)
            throw ApiError(410, kindName(PlatformError::Kind::NotFound),
                           QStringLiteral("The upload took too long and was given up"));
    }

    PgPool &m_pool;
    QString m_id;
    StoredFile m_file; // its size is the announced length
    std::chrono::seconds m_addressLifetime;
    qint64 m_received = 0;
    int m_seq = 0;
    bool m_finished = false;
    QByteArray m_buffer;
};

} // namespace

QByteArray FilePresentation::contentDisposition() const
{
    return QByteArray(attachment ? "attachment" : "inline") + "; filename*=UTF-8''" + QUrl::toPercentEncoding(fileName);
}

std::unique_ptr<FileService::Writer> FileService::startUpload(const QString &owner, const QString &folder,
                                                              const QString &fileName, const QString &contentType,
                                                              qint64 announcedLength)
{
    if (!isValidPathSegment(folder))
        throw ApiError::invalid(QStringLiteral("\"%1\" is not a folder of the file store").arg(folder.left(64)));
    if (announcedLength < 0)
        throw ApiError::invalid(QStringLiteral("An upload must announce its length"));
    if (announcedLength > m_settings.uploadLimitBytes)
        throw ApiError::tooLarge(QStringLiteral("The file is larger than the server accepts"));
    const QString id = generateId();
    StoredFile file{folder + QLatin1Char('/') + id + QLatin1Char('/') + safeFileName(fileName), mediaType(contentType),
                    announcedLength};
    m_pool.inTransaction([&](PgConnection &db) {
        db.exec("INSERT INTO files (id, object_name, owner, content_type, size, chunk_size, state) "
                "VALUES ($1, $2, $3, $4, $5, $6, 'uploading')",
                PgParams().text(id).text(file.objectName).text(owner).text(file.contentType).integer(file.size).integer(
                    kChunkSize));
    });
    return std::make_unique<ChunkWriter>(m_pool, id, std::move(file), m_settings.addressLifetime);
}

QString FileService::issueToken(const QString &caller, const QString &objectName)
{
    return m_pool.inTransaction([&](PgConnection &db) {
        return insertToken(db, readableFile(db, caller, objectName).id, m_settings.addressLifetime);
    });
}

StoredFile FileService::metadata(const QString &caller, const QString &objectName)
{
    return m_pool.inTransaction([&](PgConnection &db) { return readableFile(db, caller, objectName).file; });
}

StoredFile FileService::openWithToken(const QString &objectName, const QString &token)
{
    checkObjectName(objectName);
    const QByteArray raw = token.size() == 2 * kTokenBytes ? QByteArray::fromHex(token.toLatin1()) : QByteArray();
    const QByteArray hash = raw.size() == kTokenBytes ? hashOf(raw) : QByteArray();
    // The token's state: NULL for no such token, else whether it still works.
    const PgResult rows = m_pool.read([&](PgConnection &db) {
        return db.exec("SELECT object_name, content_type, size, "
                       "(SELECT t.expires_at > now() FROM file_tokens t WHERE t.file_id = f.id AND t.token_hash = $2) "
                       "FROM files f WHERE object_name = $1 AND state = 'ready'",
                       PgParams().text(objectName).bytes(hash));
    });
    if (rows.rows() == 0)
        throw noSuchFile(objectName);
    if (rows.isNull(0, 3))
        throw ApiError::permission(QStringLiteral("The download address is not valid"));
    if (!rows.boolean(0, 3))
        throw ApiError(410, kindName(PlatformError::Kind::Permission),
                       QStringLiteral("The download address has expired: ask for a fresh one"));
    return {rows.text(0, 0), rows.text(0, 1), rows.bigint(0, 2)};
}

QByteArray FileService::readPart(const QString &objectName, qint64 offset, qint64 length)
{
    const qint64 seq = offset / kChunkSize;
    const qint64 within = offset % kChunkSize;
    const PgResult rows = m_pool.read([&](PgConnection &db) {
        return db.exec("SELECT substring(c.data FROM $3::int + 1 FOR $4::int) FROM file_chunks c "
                       "JOIN files f ON f.id = c.file_id WHERE f.object_name = $1 AND f.state = 'ready' AND c.seq = $2",
                       PgParams().text(objectName).integer(seq).integer(within).integer(
                           std::min<qint64>(length, kChunkSize - within)));
    });
    if (rows.rows() == 0)
        throw noSuchFile(objectName);
    return rows.bytes(0, 0);
}

FilePresentation FileService::presentation(const StoredFile &file)
{
    static const QStringList kShownInline = {
        QStringLiteral("image/png"),  QStringLiteral("image/jpeg"),      QStringLiteral("image/gif"),
        QStringLiteral("image/webp"), QStringLiteral("application/pdf"),
    };
    const QString type = mediaType(file.contentType);
    const bool shown = kShownInline.contains(type);
    return {shown ? type.toLatin1() : QByteArray("application/octet-stream"), !shown,
            file.objectName.section(QLatin1Char('/'), -1)};
}

FileService::SweepResult FileService::sweep()
{
    SweepResult result;
    m_pool.inTransaction([&](PgConnection &db) {
        result.abandonedUploads =
            db.exec("DELETE FROM files WHERE state = 'uploading' AND updated_at < now() - $1::bigint * interval '1 second'",
                    PgParams().integer(m_settings.abandonedUpload.count()))
                .affected();
        // Tokens that expired a day ago: until then the server can say "expired" rather than "not valid".
        result.expiredTokens =
            db.exec("DELETE FROM file_tokens WHERE expires_at < now() - interval '1 day'").affected();
    });
    // One pass over every document's bytes (in escape form, where ASCII stays
    // itself) collects the ids that appear between slashes; every file ready
    // for longer than the grace period whose id is not among them goes, its
    // chunks and tokens with it. It reads every document once: work for an
    // occasional housekeeping run, not for a request.
    m_pool.inTransaction([&](PgConnection &db) {
        result.unreferencedFiles =
            db.exec("WITH referenced AS ("
                    "  SELECT DISTINCT m[1] AS id FROM documents d,"
                    "    regexp_matches(encode(d.data, 'escape'), '/([A-Za-z0-9]{20})(?=/)', 'g') AS m) "
                    "DELETE FROM files f WHERE f.state = 'ready' "
                    "AND f.updated_at < now() - $1::bigint * interval '1 second' "
                    "AND NOT EXISTS (SELECT 1 FROM referenced r WHERE r.id = f.id)",
                    PgParams().integer(m_settings.unreferencedGrace.count()))
                .affected();
    });
    return result;
}

QString FileService::downloadPath(const QString &objectName, const QString &token)
{
    QStringList encoded;
    for (const QString &segment : objectName.split(QLatin1Char('/')))
        encoded.append(QString::fromLatin1(QUrl::toPercentEncoding(segment)));
    return QStringLiteral("/v1/files/") + encoded.join(QLatin1Char('/')) + QStringLiteral("?token=") + token;
}

} // namespace velmo::server

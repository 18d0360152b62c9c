#include "file_service.h"

#include "api_error.h"
#include "pg_pool.h"

#include "values/ids.h"
#include "values/paths.h"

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

QString newToken(QByteArray &hash)
{
    QByteArray token(kTokenBytes, Qt::Uninitialized);
    randombytes_buf(token.data(), std::size_t(token.size()));
    hash = hashOf(token);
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

void checkObjectName(const QString &objectName)
{
    const QStringList segments = objectName.split(QLatin1Char('/'));
    if (segments.size() != 3 || !std::all_of(segments.begin(), segments.end(), isValidPathSegment))
        throw ApiError::invalid(QStringLiteral("\"%1\" does not name a stored file").arg(objectName.left(200)));
}

StoredFile fileFrom(const PgResult &rows)
{
    return {rows.text(0, 0), rows.text(0, 1), rows.bigint(0, 2)};
}

const char *const kFileColumns = "object_name, content_type, size";

ApiError noSuchFile(const QString &objectName)
{
    return ApiError::notFound(QStringLiteral("No stored file \"%1\"").arg(objectName.left(200)));
}

class ChunkWriter : public FileService::Writer {
public:
    ChunkWriter(PgPool &pool, QString owner, QString objectName, QString id, QString contentType, qint64 limit)
        : m_lease(pool.acquire()), m_owner(std::move(owner)), m_objectName(std::move(objectName)),
          m_id(std::move(id)), m_contentType(std::move(contentType)), m_limit(limit)
    {
        pool.begin(m_lease);
        m_buffer.reserve(FileService::kChunkSize);
    }

    ~ChunkWriter() override
    {
        if (m_lease->isOpen() && m_lease->inTransaction())
            m_lease->execQuietly("ROLLBACK");
    }

    void append(const char *data, std::size_t size) override
    {
        m_size += qint64(size);
        if (m_size > m_limit)
            throw ApiError::tooLarge(QStringLiteral("The file is larger than the server accepts"));
        while (size > 0) {
            const std::size_t room = std::size_t(FileService::kChunkSize) - std::size_t(m_buffer.size());
            const std::size_t take = std::min(room, size);
            m_buffer.append(data, qsizetype(take));
            data += take;
            size -= take;
            if (m_buffer.size() == FileService::kChunkSize)
                flush();
        }
    }

    std::pair<StoredFile, QString> finish() override
    {
        if (!m_buffer.isEmpty() || !m_fileRowWritten)
            flush();
        m_lease->exec("UPDATE files SET size = $2 WHERE id = $1", PgParams().text(m_id).integer(m_size));
        QByteArray hash;
        const QString token = newToken(hash);
        m_lease->exec("INSERT INTO file_tokens (token_hash, file_id) VALUES ($1, $2)", PgParams().bytes(hash).text(m_id));
        m_lease->exec("COMMIT");
        return {StoredFile{m_objectName, m_contentType, m_size}, token};
    }

private:
    void flush()
    {
        if (!m_fileRowWritten) {
            // The file row comes first, so that chunks can refer to it; like
            // them it stays invisible to everyone else until the commit.
            m_lease->exec("INSERT INTO files (id, object_name, owner, content_type, size, chunk_size) "
                          "VALUES ($1, $2, $3, $4, 0, $5)",
                          PgParams().text(m_id).text(m_objectName).text(m_owner).text(m_contentType).integer(
                              FileService::kChunkSize));
            m_fileRowWritten = true;
        }
        if (!m_buffer.isEmpty())
            m_lease->exec("INSERT INTO file_chunks (file_id, seq, data) VALUES ($1, $2, $3)",
                          PgParams().text(m_id).integer(m_seq++).bytes(m_buffer));
        m_buffer.clear();
    }

    PgPool::Lease m_lease;
    QString m_owner;
    QString m_objectName;
    QString m_id;
    QString m_contentType;
    qint64 m_limit;
    qint64 m_size = 0;
    int m_seq = 0;
    bool m_fileRowWritten = false;
    QByteArray m_buffer;
};

} // namespace

std::unique_ptr<FileService::Writer> FileService::startUpload(const QString &owner, const QString &folder,
                                                              const QString &fileName, const QString &contentType,
                                                              qint64 limit)
{
    if (!isValidPathSegment(folder))
        throw ApiError::invalid(QStringLiteral("\"%1\" is not a folder of the file store").arg(folder.left(64)));
    const QString id = generateId();
    const QString objectName = folder + QLatin1Char('/') + id + QLatin1Char('/') + safeFileName(fileName);
    const QString type = contentType.isEmpty() ? QStringLiteral("application/octet-stream") : contentType.left(200);
    return std::make_unique<ChunkWriter>(m_pool, owner, objectName, id, type, limit);
}

QString FileService::issueToken(const QString &caller, const QString &objectName)
{
    checkObjectName(objectName);
    return m_pool.inTransaction([&](PgConnection &db) {
        const PgResult rows = db.exec("SELECT id, owner FROM files WHERE object_name = $1", PgParams().text(objectName));
        if (rows.rows() == 0)
            throw noSuchFile(objectName);
        if (rows.text(0, 1) != caller)
            throw ApiError::permission(QStringLiteral("Only who stored a file can hand out its address"));
        QByteArray hash;
        const QString token = newToken(hash);
        db.exec("INSERT INTO file_tokens (token_hash, file_id) VALUES ($1, $2)", PgParams().bytes(hash).text(rows.text(0, 0)));
        return token;
    });
}

StoredFile FileService::metadata(const QString &objectName)
{
    checkObjectName(objectName);
    const PgResult rows = m_pool.read([&](PgConnection &db) {
        return db.exec((QByteArray("SELECT ") + kFileColumns + " FROM files WHERE object_name = $1").constData(),
                       PgParams().text(objectName));
    });
    if (rows.rows() == 0)
        throw noSuchFile(objectName);
    return fileFrom(rows);
}

StoredFile FileService::openWithToken(const QString &objectName, const QString &token)
{
    checkObjectName(objectName);
    const QByteArray raw = token.size() == 2 * kTokenBytes ? QByteArray::fromHex(token.toLatin1()) : QByteArray();
    const QByteArray hash = raw.size() == kTokenBytes ? hashOf(raw) : QByteArray();
    const PgResult rows = m_pool.read([&](PgConnection &db) {
        return db.exec((QByteArray("SELECT ") + kFileColumns
                        + ", EXISTS (SELECT 1 FROM file_tokens t WHERE t.file_id = f.id AND t.token_hash = $2) "
                          "FROM files f WHERE object_name = $1")
                           .constData(),
                       PgParams().text(objectName).bytes(hash));
    });
    if (rows.rows() == 0)
        throw noSuchFile(objectName);
    if (!rows.boolean(0, 3))
        throw ApiError::permission(QStringLiteral("The download address is not valid"));
    return fileFrom(rows);
}

QByteArray FileService::readPart(const QString &objectName, qint64 offset, qint64 length)
{
    const qint64 seq = offset / kChunkSize;
    const qint64 within = offset % kChunkSize;
    const PgResult rows = m_pool.read([&](PgConnection &db) {
        return db.exec("SELECT substring(c.data FROM $3::int + 1 FOR $4::int) FROM file_chunks c "
                       "JOIN files f ON f.id = c.file_id WHERE f.object_name = $1 AND c.seq = $2",
                       PgParams().text(objectName).integer(seq).integer(within).integer(
                           std::min<qint64>(length, kChunkSize - within)));
    });
    if (rows.rows() == 0)
        throw noSuchFile(objectName);
    return rows.bytes(0, 0);
}

QString FileService::downloadPath(const QString &objectName, const QString &token)
{
    QStringList encoded;
    for (const QString &segment : objectName.split(QLatin1Char('/')))
        encoded.append(QString::fromLatin1(QUrl::toPercentEncoding(segment)));
    return QStringLiteral("/v1/files/") + encoded.join(QLatin1Char('/')) + QStringLiteral("?token=") + token;
}

} // namespace velmo::server

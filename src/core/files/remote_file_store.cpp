/*
 * Sends local files to the server and translates between object names and download addresses. An
 * upload runs in sendFile(), a coroutine that shares ownership of the client and the address map,
 * so it does not depend on the store staying alive. Addresses from finished uploads and from
 * address requests go into that one map. downloadUrl() looks there before it asks the server, and
 * renewedUrl() removes the entry first so that the same path has to ask again.
 */
#include "files/remote_file_store.h"

#include "net/api_client.h"
#include "values/paths.h"

#include <QCoroTimer>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrlQuery>

namespace velmo {

namespace {

// Gives the store access to the reporting side of an upload.
class RemoteFileUpload : public FileUpload {
public:
    using FileUpload::FileUpload;
    using FileUpload::fail;
    using FileUpload::report;
    using FileUpload::setObjectNameValue;
};

using AddressBook = QHash<QString, RemoteFileStore::KeptAddress>;

// The address in a server's answer, kept until a little before its token
// expires (addresses from servers that say nothing about expiry never do).
RemoteFileStore::KeptAddress keptAddress(const ApiClient &api, const QCborMap &answer)
{
    // The address is kept for nine tenths of its lifetime, because the seconds are multiplied by
    // 900 and read as milliseconds: an expiresIn of 3600 gives 3240000 ms, or 54 minutes. A
    // missing value reads as -1 and means no expiry.
    const qint64 seconds = answer.value(QStringLiteral("expiresIn")).toInteger(-1);
    return {api.resolve(answer.value(QStringLiteral("address")).toString()),
            seconds < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(seconds * 900)};
}

QString lastComponent(const QString &fileName)
{
    // Cuts at the last "/" first and then at the last "\", so "a/b\c.txt" becomes "b\c.txt" and
    // then "c.txt".
    return fileName.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
}

// The parameters are taken by value because the coroutine goes on after upload() has returned and
// its references are gone. The upload itself is only watched: its owner may delete it at any wait,
// so it is tested again after each one.
QCoro::Task<> sendFile(QPointer<RemoteFileUpload> upload, std::shared_ptr<ApiClient> api,
                       std::shared_ptr<AddressBook> addresses, QString folder, QString localPath,
                       QString fileName)
{
    // Nothing is reported before the caller has had the upload in hand.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!upload)
        co_return;
    if (!isValidPathSegment(folder)) {
        upload->fail(QStringLiteral("\"%1\" is not a folder of the file store").arg(folder.left(64)),
                     PlatformError::Kind::Invalid);
        co_return;
    }
    // The file is on the heap because it has to outlive this block, up to the end of the transfer.
    // Until the reply takes it over, each early exit has to delete it.
    auto *file = new QFile(localPath);
    const QFileInfo info(localPath);
    if (!info.isFile() || !file->open(QIODevice::ReadOnly)) {
        delete file;
        upload->fail(info.exists() ? QStringLiteral("Cannot read %1").arg(localPath)
                                   : QStringLiteral("The file %1 does not exist").arg(localPath),
                     info.exists() ? PlatformError::Kind::Internal : PlatformError::Kind::NotFound);
        co_return;
    }
    const qint64 total = file->size();
    const QString name = lastComponent(fileName);
    QUrlQuery query;
    // Encoded by hand so that characters with a meaning in a query stay part of the value:
    // "R&D.txt" travels as "R%26D.txt", and its "&" does not start a new item.
    query.addQueryItem(QStringLiteral("folder"), QString::fromLatin1(QUrl::toPercentEncoding(folder)));
    query.addQueryItem(QStringLiteral("name"), QString::fromLatin1(QUrl::toPercentEncoding(name)));
    QNetworkRequest request = api->request(QStringLiteral("/v1/files"), &query);
    // Replaces the CBOR type that request() sets. MatchExtension goes by the name alone, so the
    // file's contents are not read for this.
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension).name());
    request.setHeader(QNetworkRequest::ContentLengthHeader, total);
    // The manager reads the file as it sends: never the whole file in memory.
    QNetworkReply *reply = api->network()->post(request, file);
    // The reply now owns the file, which stays open while the manager reads from it and goes when
    // finish() releases the reply.
    file->setParent(reply);
    upload->report({0, total, UploadProgress::State::Running});
    QObject::connect(reply, &QNetworkReply::uploadProgress, upload.data(), [upload, total](qint64 sent, qint64) {
        // Reports only growth, so progress never runs backwards and a repeated count is not told
        // twice. The total is the file's size from above, not the one the signal carries.
        if (upload && !upload->isFinished() && sent > upload->lastProgress().transferred)
            upload->report({sent, total, UploadProgress::State::Running});
    });
    // Deleting the upload stops the transfer.
    QObject::connect(upload.data(), &QObject::destroyed, reply, &QNetworkReply::abort);
    try {
        // finish() also releases the reply. When the upload was deleted, the abort ends this wait
        // with an exception, and the handler below finds no upload to tell.
        const QCborMap answer = co_await api->finish(reply);
        const QString objectName = answer.value(QStringLiteral("objectName")).toString();
        // Stored before the upload is tested: the object is on the server by now, and its address
        // is useful even if nobody holds the upload any more.
        addresses->insert(objectName, keptAddress(*api, answer));
        if (!upload)
            co_return;
        // Set before the success report, so that whoever reacts to the report finds the name in
        // place.
        upload->setObjectNameValue(objectName);
        upload->report({total, total, UploadProgress::State::Success});
    } catch (const PlatformError &error) {
        if (upload)
            upload->fail(error.message(), error.kind());
    }
}

} // namespace

RemoteFileStore::RemoteFileStore(std::shared_ptr<ApiClient> api)
    : m_api(std::move(api)), m_addresses(std::make_shared<AddressBook>())
{
}

RemoteFileStore::~RemoteFileStore() = default;

FileUpload *RemoteFileStore::upload(const QString &folder, const QString &localPath, const QString &fileName,
                                    QObject *parent)
{
    auto *upload = new RemoteFileUpload(parent);
    // The task starts at once and keeps running although its handle is dropped. Its opening sleep
    // brings control back here, which lets the caller connect to the upload before the first
    // report.
    sendFile(QPointer<RemoteFileUpload>(upload), m_api, m_addresses, folder, localPath, fileName);
    return upload;
}

QCoro::Task<QUrl> RemoteFileStore::downloadUrl(QString objectName)
{
    const auto known = m_addresses->constFind(objectName);
    // An expired entry is left in the map; the insert below overwrites it under the same name.
    if (known != m_addresses->constEnd() && !known->usableUntil.hasExpired())
        co_return known->url;
    // These copies keep the client and the map alive during the wait. The store may be destroyed
    // meanwhile, so nothing after the co_await may touch a member.
    std::shared_ptr<ApiClient> api = m_api;
    std::shared_ptr<AddressBook> addresses = m_addresses;
    const QString route = QStringLiteral("/v1/files/address");
    const QCborMap request = QCborMap{{QStringLiteral("objectName"), objectName}};
    const QCborMap answer = co_await api->post(route, request);
    const KeptAddress fresh = keptAddress(*api, answer);
    addresses->insert(objectName, fresh);
    co_return fresh.url;
}

QCoro::Task<QUrl> RemoteFileStore::renewedUrl(QUrl refused)
{
    const QString objectName = objectNameOf(refused);
    // An address that does not belong to this server gives an empty URL, without a request.
    if (objectName.isEmpty())
        co_return QUrl();
    // The kept address may be the refused one: the server's clock decides.
    m_addresses->remove(objectName);
    co_return co_await downloadUrl(objectName);
}

QCoro::Task<FileMetadata> RemoteFileStore::metadata(QString objectName)
{
    std::shared_ptr<ApiClient> api = m_api;
    const QString route = QStringLiteral("/v1/files/metadata");
    const QCborMap request = QCborMap{{QStringLiteral("objectName"), objectName}};
    const QCborMap answer = co_await api->post(route, request);
    // A missing size reads as 0 and a missing content type as an empty string.
    co_return FileMetadata{answer.value(QStringLiteral("size")).toInteger(),
                           answer.value(QStringLiteral("contentType")).toString()};
}

QString RemoteFileStore::objectNameOf(const QUrl &downloadUrl) const
{
    static const QString prefix = QStringLiteral("/v1/files/");
    const QUrl server = m_api->resolve(prefix);
    const int defaultPort = server.scheme() == QLatin1String("https") ? 443 : 80;
    if (!downloadUrl.isValid() || downloadUrl.scheme().compare(server.scheme(), Qt::CaseInsensitive) != 0
        || downloadUrl.host().compare(server.host(), Qt::CaseInsensitive) != 0
        || downloadUrl.port(defaultPort) != server.port(defaultPort))
        return {};
    // Split before decoding, so that an encoded "/" inside a name stays part of it.
    const QString path = downloadUrl.path(QUrl::FullyEncoded);
    if (!path.startsWith(prefix))
        return {};
    const QStringList encoded = path.mid(prefix.size()).split(QLatin1Char('/'));
    // Exactly folder, id and name: "/v1/files/docs/x1/a%20b.txt" gives "docs/x1/a b.txt", while
    // "/v1/files/address" has one part and is refused.
    if (encoded.size() != 3)
        return {};
    QStringList segments;
    for (const QString &segment : encoded) {
        const QString decoded = QUrl::fromPercentEncoding(segment.toLatin1());
        // A segment such as "a%2Fb" decodes to "a/b" and is refused here, since joining it would
        // make four segments out of three.
        if (decoded.isEmpty() || decoded.contains(QLatin1Char('/')) || decoded == QLatin1String(".")
            || decoded == QLatin1String(".."))
            return {};
        segments.append(decoded);
    }
    return segments.join(QLatin1Char('/'));
}

} // namespace velmo

#pragma once

#include "values/platform_error.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>

namespace velmo {

struct UploadProgress {
    enum class State { Running, Success, Error };
    qint64 transferred = 0;
    qint64 total = 0;
    State state = State::Running;
};

// One running upload. Emits progressed() for every chunk and a last event whose
// state is Success or Error; finished() follows the last event.
class FileUpload : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // "<folder>/<unique part>/<file name>" once known.
    QString objectName() const { return m_objectName; }
    UploadProgress lastProgress() const { return m_last; }
    bool isFinished() const { return m_last.state != UploadProgress::State::Running; }
    QString errorText() const { return m_error; }
    PlatformError::Kind errorKind() const { return m_errorKind; }

    // Resolves once the upload is over; throws PlatformError (of errorKind()) when it failed.
    QCoro::Task<> done();

Q_SIGNALS:
    void progressed(const velmo::UploadProgress &progress);
    void finished();

protected:
    void setObjectNameValue(const QString &name) { m_objectName = name; }
    void report(const UploadProgress &progress);
    void fail(const QString &error, PlatformError::Kind kind = PlatformError::Kind::Internal);

private:
    QString m_objectName;
    UploadProgress m_last;
    QString m_error;
    PlatformError::Kind m_errorKind = PlatformError::Kind::Internal;
};

// What the store knows about one stored object.
struct FileMetadata {
    qint64 size = 0;     // bytes
    QString contentType; // MIME type, "application/octet-stream" when unknown
    bool operator==(const FileMetadata &) const = default;
};

class FileStore {
public:
    virtual ~FileStore() = default;

    // Starts uploading the local file into the folder ("profilePhotos", "taskDeliverables",
    // "assetFiles", "files"). The stored object's name ends in fileName (only its last
    // component is kept) and never collides with an earlier upload. The returned
    // upload is owned by the caller (parent may be given).
    virtual FileUpload *upload(const QString &folder, const QString &localPath, const QString &fileName,
                               QObject *parent = nullptr) = 0;
    // The address from which anyone holding it can read the object (for a
    // limited time on a team server).
    virtual QCoro::Task<QUrl> downloadUrl(QString objectName) = 0;
    // A new address for the object behind one of this store's addresses that
    // was refused (it expired); an empty URL for an address of anything else,
    // or when addresses of this store never expire. Throws like downloadUrl.
    virtual QCoro::Task<QUrl> renewedUrl(QUrl refused);
    // Size and content type of a stored object. Throws Invalid for a name that is
    // not an object name of the store, NotFound when no such object was stored.
    virtual QCoro::Task<FileMetadata> metadata(QString objectName) = 0;
    // The object name behind one of this store's download addresses (records keep
    // only the address); empty for an address the store did not give out.
    virtual QString objectNameOf(const QUrl &downloadUrl) const
    {
        Q_UNUSED(downloadUrl);
        return {};
    }
};

} // namespace velmo

Q_DECLARE_METATYPE(velmo::UploadProgress)

#pragma once

#include "files/file_store.h"

#include <QDeadlineTimer>
#include <QHash>

#include <memory>

namespace velmo {

class ApiClient;

// The file store of a Velmo team server. Uploads stream the local file to the
// server (never held whole in memory); progress events follow the bytes
// actually sent. Download addresses carry a token the server made, so that
// anyone holding one can open the file and nobody can guess one; a token works
// for a few hours, after which the uploader and the members of a project that
// refers to the file ask for a fresh address (renewedUrl).
class RemoteFileStore : public FileStore {
public:
    explicit RemoteFileStore(std::shared_ptr<ApiClient> api);
    ~RemoteFileStore() override;

    FileUpload *upload(const QString &folder, const QString &localPath, const QString &fileName,
                       QObject *parent = nullptr) override;
    // The address this run was last given for the object while it works, else
    // a fresh one from the server (for the uploader and the members of a
    // project that refers to the file; PlatformError(Permission) for others).
    QCoro::Task<QUrl> downloadUrl(QString objectName) override;
    // A fresh address from the server for the object behind a refused one.
    QCoro::Task<QUrl> renewedUrl(QUrl refused) override;
    QCoro::Task<FileMetadata> metadata(QString objectName) override;
    // The object behind a download address of this server ("/v1/files/<folder>/<id>/<name>"),
    // whoever stored it; empty for any other address.
    QString objectNameOf(const QUrl &downloadUrl) const override;

    struct KeptAddress {
        QUrl url;
        QDeadlineTimer usableUntil; // a little before the server lets it expire
    };

private:
    const std::shared_ptr<ApiClient> m_api;
    // The addresses this run was given, by object name.
    const std::shared_ptr<QHash<QString, KeptAddress>> m_addresses;
};

} // namespace velmo

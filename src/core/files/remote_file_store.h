#pragma once

#include "files/file_store.h"

#include <QHash>

#include <memory>

namespace velmo {

class ApiClient;

// The file store of a Velmo team server. Uploads stream the local file to the
// server (never held whole in memory); progress events follow the bytes
// actually sent. Download addresses carry a token the server made, so that
// anyone holding one can open the file and nobody can guess one.
class RemoteFileStore : public FileStore {
public:
    explicit RemoteFileStore(std::shared_ptr<ApiClient> api);
    ~RemoteFileStore() override;

    FileUpload *upload(const QString &folder, const QString &localPath, const QString &fileName,
                       QObject *parent = nullptr) override;
    // The address an upload of this run answered with, else a fresh one from
    // the server (only for files this account stored).
    QCoro::Task<QUrl> downloadUrl(QString objectName) override;
    QCoro::Task<FileMetadata> metadata(QString objectName) override;
    // The object behind a download address of this server ("/v1/files/<folder>/<id>/<name>"),
    // whoever stored it; empty for any other address.
    QString objectNameOf(const QUrl &downloadUrl) const override;

private:
    const std::shared_ptr<ApiClient> m_api;
    // Addresses of this run's uploads, by object name.
    const std::shared_ptr<QHash<QString, QUrl>> m_addresses;
};

} // namespace velmo

#pragma once

#include "controllers/member_fan_out.h"
#include "models/asset.h"
#include "values/paths.h"
#include "state/controller.h"
#include "state/rx.h"
#include "store/change_event.h"

#include <QCoroTask>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

#include <memory>

namespace velmo {

class ProjectController;

// One file picked in the upload dialog.
struct AssetFile {
    QString filename;
    // The stored file's address; empty until its upload has succeeded.
    QString urlDownload;
    // Which upload of this name the entry waits for (a later pick of the name replaces it).
    quint64 upload = 0;
    bool operator==(const AssetFile &) const = default;
};

// The open project's links and files: loads them from the signed-in user's
// copy, and adds, edits, re-files and deletes them in every member's copy under
// one shared id. Uploads picked files into "assetFiles/" for the upload dialog.
class AssetsController : public Controller, public std::enable_shared_from_this<AssetsController> {
    Q_OBJECT
public:
    // Follows the registered ProjectController (registering one when there is none).
    AssetsController();
    explicit AssetsController(std::shared_ptr<ProjectController> projects);
    ~AssetsController() override;

    // Newest first.
    const RxList<Asset> &assets() const { return m_assets; }
    // The category drop-down's choices, with "Create new category" and "No category".
    const RxList<QString> &assetCategories() const { return m_assetCategories; }
    // The files picked in the open upload dialog, in the order picked.
    const RxList<AssetFile> &assetFiles() const { return m_assetFiles; }
    // File name -> upload progress in whole percent; kept while the program runs.
    const RxMap<QString, int> &assetFileProgress() const { return m_assetFileProgress; }
    // True while the assets are being read.
    const Rx<bool> &loading() const { return m_loading; }
    // True when the last read failed (the list stays empty; opening the project again retries).
    const Rx<bool> &loadFailed() const { return m_loadFailed; }

    // Every picked file has finished uploading and has its address.
    bool assetFilesReady() const;
    // Writes to members' copies started and not finished yet.
    int pendingWrites() const { return m_pendingWrites; }
    // The asset with this id, if listed.
    std::optional<Asset> assetWithId(const QString &assetID) const;

    // Reloads assets (ordered by "created", newest first) and rebuilds assetCategories.
    QCoro::Task<> getProjectAssets();
    // Creates the asset under one new id in every member's copy; it is listed at
    // the top once the signed-in user's copy is written.
    QCoro::Task<> addNewAsset(QString category, QString path, QString pathName, QString type);
    // Lets the person pick files (the file-picking service) and uploads them.
    void addFileInAsset();
    // The uploads of addFileInAsset for files already picked: one per file name (a
    // later path with the name of an earlier one takes its place), side by side.
    void uploadAssetFiles(QStringList localPaths);
    // An upload dialog opens: no file is picked yet.
    void clearAssetFiles();
    // The close icon of a picked file's tile.
    void removeAssetFile(QString filename);
    // Rewrites the asset in every member's copy with a new creation time; the
    // local entry moves to the top.
    QCoro::Task<> editAsset(QString category, QString assetID, QString path, QString pathName, QString type);
    // Files every asset of oldName under newName, in every member's copy, one
    // update after another. Merges with an existing category of that name.
    QCoro::Task<> editCategoryName(QString newName, QString oldName);
    // Removes the asset from every member's copy; its stored file stays.
    QCoro::Task<> deleteProjectAsset(QString assetID);
    // Applies an asset written into (or removed from) the open project's copy
    // elsewhere: it takes its place by creation time (newest first), or is
    // replaced in place when that did not change; its category joins the
    // choices. Changes arriving while the assets load are applied after.
    void applyChange(const ChangeEvent &event);

    // Hands the asset's address to the system when it is one the system may open
    // (web and mail addresses, this machine's stored files); false otherwise.
    bool openAsset(const Asset &asset) const;

    // How addresses reach the system's handler (QDesktopServices by default).
    std::function<bool(const QUrl &)> urlOpener;

Q_SIGNALS:
    // pendingWrites() went back to 0.
    void writesSettled();
    // An upload of the dialog ended (succeeded or failed).
    void uploadEnded(const QString &filename);

private:
    // The open project's copy, read once when an operation starts.
    struct OpenProject {
        QString owner;
        QString department;
        QString project;
    };
    // Counts an operation's writes as pending while it lives.
    struct PendingWrites {
        explicit PendingWrites(const std::shared_ptr<AssetsController> &c) : controller(c) { ++c->m_pendingWrites; }
        ~PendingWrites() { release(); }
        PendingWrites(const PendingWrites &) = delete;
        PendingWrites &operator=(const PendingWrites &) = delete;
        void release();
        std::weak_ptr<AssetsController> controller;
    };

    static QCoro::Task<> loadAssets(std::shared_ptr<AssetsController> self, quint64 generation);
    static QCoro::Task<> uploadAssetFile(std::shared_ptr<AssetsController> self, QString localPath, QString filename,
                                         quint64 upload);
    static QCoro::Task<> updateIfPresent(DocumentPath path, QVariantMap change);
    // Starts the write in every member's copy and waits for all; a failure is reported and the list reloaded.
    QCoro::Task<> writeEveryCopy(MemberFanOut::MakeWrite makeWrite);
    QCoro::Task<> reportFailedWrites();
    OpenProject openProject() const;
    void addCategory(const QString &category);
    void moveToTop(Asset asset);
    void applyAssetChange(const ChangeEvent &event);

    std::shared_ptr<ProjectController> m_projects;
    RxList<Asset> m_assets;
    RxList<QString> m_assetCategories;
    RxList<AssetFile> m_assetFiles;
    RxMap<QString, int> m_assetFileProgress;
    Rx<bool> m_loading{false};
    Rx<bool> m_loadFailed{false};
    quint64 m_loadGeneration = 0;
    quint64 m_uploadSerial = 0;
    int m_pendingWrites = 0;
    QList<ChangeEvent> m_heldChanges;
};

} // namespace velmo

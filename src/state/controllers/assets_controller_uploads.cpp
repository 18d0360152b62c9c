/*
 * Uploads picked files side by side and tracks each in two places: the list of picked files holds
 * its entry and final address, the progress map its percentage by file name. An upload takes a new
 * serial number, and its results count only while an entry with that number is still listed.
 * Success and failure both end with uploadEnded.
 */
#include "controllers/assets_controller.h"

#include "services/file_picker.h"
#include "services/snack_bars.h"
#include "state/platform.h"
#include "state/service_locator.h"

#include <QFileInfo>
#include <QPointer>

#include <cmath>
#include <exception>

#include "models/picked_files.h"

namespace velmo {

using namespace Qt::StringLiterals;

namespace {

const QString kAssetFilesFolder = u"assetFiles"_s;

int percentOf(const UploadProgress &p)
{
    // Without a positive total there is nothing to divide by, so only the success state counts as
    // 100.
    if (p.total <= 0)
        return p.state == UploadProgress::State::Success ? 100 : 0;
    // Rounded to the nearest whole number: 1 of 3 bytes gives 33, and 999 of 1000 already gives
    // 100.
    return int(std::lround(double(p.transferred) / double(p.total) * 100.0));
}

} // namespace

void AssetsController::addFileInAsset()
{
    auto picker = ServiceLocator::instance().find<FilePicker>();
    if (!picker) {
        showErrorSnackBar(kSomethingWentWrong);
        return;
    }
    // A weak pointer, so a waiting callback does not keep the controller alive.
    std::weak_ptr<AssetsController> weak = weak_from_this();
    picker->pickFiles(u"Select files"_s, this, [weak](const QStringList &paths) {
        if (auto self = weak.lock(); self && !paths.isEmpty())
            self->uploadAssetFiles(paths);
    });
}

void AssetsController::uploadAssetFiles(QStringList localPaths)
{
    auto self = shared_from_this();
    for (const auto &[name, path] : filesByName(localPaths)) {
        const quint64 upload = ++m_uploadSerial;
        // A name picked again replaces its earlier entry: one entry, one asset per name.
        m_assetFiles.modify([&](QList<AssetFile> &files) {
            files.removeIf([&](const AssetFile &f) { return f.filename == name; });
            files.append(AssetFile{name, QString(), upload});
        });
        // Progress entries outlast the dialog, so an old 100 for this name must be reset.
        m_assetFileProgress.insert(name, 0);
        uploadAssetFile(self, path, name, upload);
    }
    notifyObservers();
}

void AssetsController::clearAssetFiles()
{
    m_assetFiles.clear();
}

void AssetsController::removeAssetFile(QString filename)
{
    // The upload itself is not stopped; with its entry gone, its later progress and address are
    // dropped.
    m_assetFiles.removeIf([&](const AssetFile &f) { return f.filename == filename; });
    notifyObservers();
}

QCoro::Task<> AssetsController::uploadAssetFile(std::shared_ptr<AssetsController> self, QString localPath,
                                                QString filename, quint64 upload)
{
    // Owned by the coroutine, so the upload object is still there when its object name is needed
    // for the address.
    std::unique_ptr<FileUpload> running;
    std::shared_ptr<FileStore> files;
    try {
        files = platform().files;
        running.reset(files->upload(kAssetFilesFolder, localPath, filename));
    } catch (const std::exception &) {
        self->m_assetFiles.removeIf([&](const AssetFile &f) { return f.upload == upload; });
        showErrorSnackBar(kSomethingWentWrong);
        Q_EMIT self->uploadEnded(filename);
        co_return;
    }
    // Only while this upload is still the one its entry waits for.
    const auto current = [weak = std::weak_ptr<AssetsController>(self), upload]() -> std::shared_ptr<AssetsController> {
        // If a name is picked as upload 3 and again as upload 4, no entry carries 3 any more, and
        // upload 3 can no longer write over the progress of 4.
        auto controller = weak.lock();
        if (!controller)
            return nullptr;
        for (const AssetFile &f : controller->m_assetFiles)
            if (f.upload == upload)
                return controller;
        return nullptr;
    };
    QObject::connect(running.get(), &FileUpload::progressed, self.get(),
                     [current, filename](const UploadProgress &p) {
                         if (auto controller = current()) {
                             controller->m_assetFileProgress.insert(filename, percentOf(p));
                             controller->notifyObservers();
                         }
                     });
    QString url;
    try {
        QCoro::Task<> finished = running->done();
        co_await std::move(finished);
        QCoro::Task<QUrl> address = files->downloadUrl(running->objectName());
        url = (co_await std::move(address)).toString();
    } catch (const std::exception &) {
        // The file cannot become an asset: its tile goes, and the person is told.
        if (current()) {
            self->m_assetFiles.removeIf([&](const AssetFile &f) { return f.upload == upload; });
            self->m_assetFileProgress.remove(filename);
            showErrorSnackBar(kSomethingWentWrong);
            self->notifyObservers();
        }
        Q_EMIT self->uploadEnded(filename);
        co_return;
    }
    if (current()) {
        // Set outright, so that readiness does not depend on a last progress signal having
        // reported 100.
        self->m_assetFileProgress.insert(filename, 100);
        self->m_assetFiles.modify([&](QList<AssetFile> &list) {
            for (AssetFile &f : list)
                if (f.upload == upload)
                    f.urlDownload = url;
        });
        self->notifyObservers();
    }
    // Emitted even when the entry was replaced or removed meanwhile, so a listener still hears
    // that this upload ended.
    Q_EMIT self->uploadEnded(filename);
}

} // namespace velmo

/*
 * Lets the user pick files, uploads them and hands each stored file to the caller's sink. The
 * picker's callback passes the paths to uploadTaskDeliverables, which starts one independent
 * coroutine per file name. Each upload goes through two phases, the transfer and then fetching the
 * download address, shown by the starting and finishing flags. These flags and uploadProgress
 * belong to the controller, so uploads running side by side share them.
 */
#include "controllers/project_controller.h"

#include "services/file_picker.h"
#include "services/snack_bars.h"
#include "state/platform.h"
#include "state/service_locator.h"

#include <QFileInfo>
#include <QPointer>

#include <exception>
#include <memory>
#include <utility>

#include "models/picked_files.h"

namespace velmo {

using namespace Qt::StringLiterals;

namespace {

const QString kDeliverablesFolder = u"taskDeliverables"_s;

} // namespace

QCoro::Task<> ProjectController::addTaskDeliverables(DeliverableSink onUploaded)
{
    // The desktop's file picker, opened without a nested event loop; a cancelled pick does nothing.
    const auto picker = ServiceLocator::instance().find<FilePicker>();
    if (!picker) {
        qWarning("No file picker registered");
        co_return;
    }
    // A weak reference, so an open picker does not keep the controller alive; if the controller is
    // gone when the pick arrives, nothing is uploaded.
    std::weak_ptr<ProjectController> weak = weak_from_this();
    picker->pickFiles(u"Select deliverables"_s, this, [weak, onUploaded](const QStringList &picked) {
        auto self = weak.lock();
        if (self && !picked.isEmpty())
            self->uploadTaskDeliverables(picked, onUploaded);
    });
    // Completes without waiting for the pick or the uploads; onUploaded is how the caller learns
    // of results.
    co_return;
}

void ProjectController::uploadTaskDeliverables(QStringList localPaths, DeliverableSink onUploaded)
{
    auto self = shared_from_this();
    // The returned tasks are not awaited, so one failing upload does not stop the others.
    for (const auto &[name, path] : filesByName(localPaths))
        uploadTaskDeliverable(self, path, name, onUploaded);
}

// Static, with the controller passed by value: the coroutine's own copy keeps it alive until the
// upload has ended, whoever else lets go of it.
QCoro::Task<> ProjectController::uploadTaskDeliverable(std::shared_ptr<ProjectController> self, QString localPath,
                                                       QString fileName, DeliverableSink onUploaded)
{
    self->deliverableUploadStarting = true;
    // Both are declared outside the try because they are needed after it. The upload object has to
    // outlive the wait for done().
    std::unique_ptr<FileUpload> upload;
    std::shared_ptr<FileStore> files;
    try {
        files = platform().files;
        upload.reset(files->upload(kDeliverablesFolder, localPath, fileName));
    } catch (const std::exception &) {
        self->deliverableUploadStarting = false;
        self->deliverableUploadFinishing = false;
        showErrorSnackBar(kSomethingWentWrong);
        co_return;
    }

    std::weak_ptr<ProjectController> weak = self;
    QObject::connect(upload.get(), &FileUpload::progressed, self.get(), [weak](const UploadProgress &p) {
        auto controller = weak.lock();
        if (!controller)
            return;
        controller->deliverableUploadStarting = false;
        // With 50 of 200 transferred this gives 25.0. A total of 0 cannot be divided by, so in
        // that case the progress jumps to 100 on success.
        if (p.total > 0)
            controller->uploadProgress = static_cast<double>(p.transferred) / static_cast<double>(p.total) * 100.0;
        else if (p.state == UploadProgress::State::Success)
            controller->uploadProgress = 100.0;
    });

    try {
        co_await upload->done();
    } catch (const std::exception &) {
        // A failed upload adds no entry; the store kept nothing of it.
        self->deliverableUploadStarting = false;
        showErrorSnackBar(kSomethingWentWrong);
        co_return;
    }
    self->deliverableUploadFinishing = true;
    try {
        const QUrl url = co_await files->downloadUrl(upload->objectName());
        // Keeps what follows the last slash: "taskDeliverables/plan.pdf" gives "plan.pdf".
        const QString storedName = upload->objectName().section(QLatin1Char('/'), -1);
        if (onUploaded)
            onUploaded(TaskFile{url.toString(), storedName});
    } catch (const std::exception &) {
        showErrorSnackBar(kSomethingWentWrong);
    }
    // Placed after the catch, so the flag drops whether or not the address could be fetched.
    self->deliverableUploadFinishing = false;
}

} // namespace velmo

#include "controllers/profile_controller.h"

#include "files/file_store.h"
#include "services/snack_bars.h"
#include "state/platform.h"
#include "store/document_store.h"
#include "values/paths.h"
#include "values/platform_error.h"

#include <QFileInfo>

namespace velmo {

ProfileController::ProfileController() = default;

// ----- profile operations -----

void ProfileController::updateUserData(QString uid)
{
    profileUid = uid;
    getUserData();
}

QCoro::Task<> ProfileController::getUserData()
{
    auto self = shared_from_this();
    try {
        const std::shared_ptr<DocumentStore> store = platform().store;
        const DocumentPath path = paths::user(profileUid());
        const Document doc = co_await store->read(path);
        currentUser = User::fromDoc(doc);
        notifyObservers();
    } catch (const PlatformError &) {
    }
}

QCoro::Task<> ProfileController::editName(QString name)
{
    auto self = shared_from_this();
    currentUser.modify([&name](User &user) { user.name = name; });
    notifyObservers();
    try {
        const std::shared_ptr<DocumentStore> store = platform().store;
        const DocumentPath path = paths::user(profileUid());
        const QVariantMap change{{QStringLiteral("name"), name}};
        co_await store->update(path, change);
    } catch (const PlatformError &) {
    }
}

QCoro::Task<> ProfileController::profilePhotoUpdate(QString localPath)
{
    auto self = shared_from_this();
    photoUploading = true;
    FileUpload *upload = nullptr;
    try {
        const Platform &services = platform();
        const std::shared_ptr<FileStore> files = services.files;
        const std::shared_ptr<DocumentStore> store = services.store;
        const DocumentPath userPath = paths::user(profileUid());

        upload = files->upload(QStringLiteral("profilePhotos"), localPath, QFileInfo(localPath).fileName(), this);
        co_await upload->done();
        const QString objectName = upload->objectName();
        const QUrl url = co_await files->downloadUrl(objectName);
        upload->deleteLater();
        upload = nullptr;

        const QString address = url.toString(QUrl::FullyEncoded);
        photoUploading = false;
        currentUser.modify([&address](User &user) { user.profilePhoto = address; });
        notifyObservers();
        // Started, not waited for.
        const QVariantMap change{{QStringLiteral("profilePhoto"), address}};
        store->update(userPath, change);
    } catch (const PlatformError &) {
        if (upload)
            upload->deleteLater();
        photoUploading = false;
        showErrorSnackBar(kSomethingWentWrong);
    }
}

} // namespace velmo

/*
 * Holds the signed-in user's record and the dashboard choices that go with it, and carries out the
 * profile's reads and writes. The simple setters change one observable value and, apart from
 * pointAtUser, notify observers. The operations build their document path from the profile uid, so
 * a user has to be set before they are called. They also keep the controller alive through
 * shared_from_this, which requires it to be owned by a shared_ptr.
 */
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

void ProfileController::pointAtUser(QString uid)
{
    m_profileUid = std::move(uid);
}

void ProfileController::showUser(User user)
{
    m_currentUser = std::move(user);
    notifyObservers();
}

void ProfileController::showNotesInEndDrawer(bool notes)
{
    m_endDrawerShowsNotes = notes;
    notifyObservers();
}

void ProfileController::selectProjectCategory(QString category)
{
    m_selectedProjectCategory = std::move(category);
    notifyObservers();
}

void ProfileController::addCreatedDepartment(Department department)
{
    m_departments.append(std::move(department));
    notifyObservers();
}

void ProfileController::addCreatedProject(Project project)
{
    m_departmentProjects.append(std::move(project));
    notifyObservers();
}

// ----- profile operations -----

void ProfileController::updateUserData(QString uid)
{
    // The uid has to be set first, because getUserData reads it as soon as it is called.
    m_profileUid = uid;
    getUserData();
}

QCoro::Task<> ProfileController::getUserData()
{
    // Held in the coroutine so that the controller still exists when the read returns.
    auto self = shared_from_this();
    try {
        const std::shared_ptr<DocumentStore> store = platform().store;
        const DocumentPath path = paths::user(m_profileUid());
        const Document doc = co_await store->read(path);
        // Reached only when the read succeeded; a PlatformError skips both the assignment and the
        // notification.
        m_currentUser = User::fromDoc(doc);
        notifyObservers();
    } catch (const PlatformError &) {
    }
}

QCoro::Task<> ProfileController::editName(QString name)
{
    auto self = shared_from_this();
    // Changed before the write is started, so the new name appears without waiting for the store.
    m_currentUser.modify([&name](User &user) { user.name = name; });
    notifyObservers();
    try {
        const std::shared_ptr<DocumentStore> store = platform().store;
        const DocumentPath path = paths::user(m_profileUid());
        const QVariantMap change{{QStringLiteral("name"), name}};
        co_await store->update(path, change);
    } catch (const PlatformError &) {
    }
}

QCoro::Task<> ProfileController::profilePhotoUpdate(QString localPath)
{
    auto self = shared_from_this();
    m_photoUploading = true;
    // Declared outside the try block so that the handler can release an upload that was
    // interrupted.
    FileUpload *upload = nullptr;
    try {
        const Platform &services = platform();
        const std::shared_ptr<FileStore> files = services.files;
        const std::shared_ptr<DocumentStore> store = services.store;
        // Fixed before the upload begins, so the address is written to the user who was set at the
        // start even if the uid changes meanwhile.
        const DocumentPath userPath = paths::user(m_profileUid());

        upload = files->upload(QStringLiteral("profilePhotos"), localPath, QFileInfo(localPath).fileName(), this);
        co_await upload->done();
        const QString objectName = upload->objectName();
        const QUrl url = co_await files->downloadUrl(objectName);
        upload->deleteLater();
        // Cleared once deletion is scheduled, which tells the handler below that nothing is left
        // to release if a later step throws.
        upload = nullptr;

        // The percent-encoded form is both shown and stored, so the two hold the same string.
        const QString address = url.toString(QUrl::FullyEncoded);
        m_photoUploading = false;
        m_currentUser.modify([&address](User &user) { user.profilePhoto = address; });
        notifyObservers();
        // Started, not waited for.
        const QVariantMap change{{QStringLiteral("profilePhoto"), address}};
        store->update(userPath, change);
    } catch (const PlatformError &) {
        // Null when the failure came before the upload existed or after it was released.
        if (upload)
            upload->deleteLater();
        m_photoUploading = false;
        showErrorSnackBar(kSomethingWentWrong);
    }
}

} // namespace velmo

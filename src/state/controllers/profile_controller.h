#pragma once

#include "models/department.h"
#include "models/project.h"
#include "models/user.h"
#include "state/controller.h"
#include "state/rx.h"

#include <QCoroTask>

#include <memory>

namespace velmo {

class ProfileController : public Controller, public std::enable_shared_from_this<ProfileController> {
    Q_OBJECT
public:
    ProfileController();

    Rx<User> currentUser;
    Rx<bool> projectsLoading{false};
    Rx<bool> photoUploading{false};
    Rx<bool> departmentsLoading{false};
    // true: the dashboard's right-hand drawer shows the notes; false: the profile drawer.
    Rx<bool> endDrawerShowsNotes{false};
    RxList<Department> departments;
    RxList<Project> departmentProjects;
    RxList<QString> categoryChoices;
    Rx<QString> selectedProjectCategory{QString()};
    Rx<QString> profileUid{QString()};

    // ----- profile operations -----

    // Sets profileUid and starts getUserData without waiting.
    void updateUserData(QString uid);
    // Reads users/{profileUid} into currentUser; a failed read keeps what was there.
    QCoro::Task<> getUserData();
    // Shows the new name at once, then writes it into users/{profileUid}.
    QCoro::Task<> editName(QString name);
    // Uploads the local file into "profilePhotos" with photoUploading set, then shows
    // and stores the new picture's address. A failure clears photoUploading and
    // shows the error snack bar.
    QCoro::Task<> profilePhotoUpdate(QString localPath);

    // ----- departments and projects operations -----

    // The fixed choices of the create-project popup.
    static inline const QString kCreateNewCategory = QStringLiteral("Create new category");
    static inline const QString k3dDesign = QStringLiteral("3D design");
    static inline const QString kOpticalDesign = QStringLiteral("Optical Design");

    // Reloads departments from users/{profileUid}/departments, oldest first. A failed
    // read leaves the list empty and departmentsLoading true.
    QCoro::Task<> getDepartments();
    // Reloads departmentProjects (ascending lastOpened) and categoryChoices. A failed
    // read leaves projectsLoading true.
    QCoro::Task<> getDepartmentProjects(QString departmentId);
    // Records the project as the user's last opened one, in currentUser and in the
    // user document.
    QCoro::Task<> updateLastOpenedProject(QString projectId, QString departmentId);
    // categoryChoices for the given projects: their categories in order of first
    // occurrence, then the fixed choices.
    static QList<QString> categoryChoicesFor(const QList<Project> &projects);
};

} // namespace velmo

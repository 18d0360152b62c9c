#pragma once

#include "models/department.h"
#include "models/project.h"
#include "models/user.h"
#include "state/controller.h"
#include "state/rx.h"
#include "store/change_event.h"

#include <QCoroTask>

#include <memory>

namespace velmo {

class ProfileController : public Controller, public std::enable_shared_from_this<ProfileController> {
    Q_OBJECT
public:
    ProfileController();

    // The signed-in user's record and uid.
    const Rx<User> &currentUser() const { return m_currentUser; }
    const Rx<QString> &profileUid() const { return m_profileUid; }
    const Rx<bool> &projectsLoading() const { return m_projectsLoading; }
    const Rx<bool> &photoUploading() const { return m_photoUploading; }
    const Rx<bool> &departmentsLoading() const { return m_departmentsLoading; }
    // true: the dashboard's right-hand drawer shows the notes; false: the profile drawer.
    const Rx<bool> &endDrawerShowsNotes() const { return m_endDrawerShowsNotes; }
    const RxList<Department> &departments() const { return m_departments; }
    const RxList<Project> &departmentProjects() const { return m_departmentProjects; }
    // The categories the create-project popup offers, and the one chosen there.
    const RxList<QString> &categoryChoices() const { return m_categoryChoices; }
    const Rx<QString> &selectedProjectCategory() const { return m_selectedProjectCategory; }

    // Points the controller at a user without reading anything (updateUserData points, then reads).
    void pointAtUser(QString uid);
    // Shows this record as the signed-in user's, as a finished read of users/{uid} does.
    void showUser(User user);
    // Which drawer the dashboard's end drawer shows next: the notes or the profile.
    void showNotesInEndDrawer(bool notes);
    // The create-project popup's category choice.
    void selectProjectCategory(QString category);
    // A department or project just created on one of the screens joins its list.
    void addCreatedDepartment(Department department);
    void addCreatedProject(Project project);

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

    // Applies a change made elsewhere to the signed-in user's document, one of
    // their departments, or a project of the department whose projects are
    // listed: changed in place, added in its order, or removed.
    void applyChange(const ChangeEvent &event);

private:
    Rx<User> m_currentUser;
    Rx<bool> m_projectsLoading{false};
    Rx<bool> m_photoUploading{false};
    Rx<bool> m_departmentsLoading{false};
    Rx<bool> m_endDrawerShowsNotes{false};
    RxList<Department> m_departments;
    RxList<Project> m_departmentProjects;
    RxList<QString> m_categoryChoices;
    Rx<QString> m_selectedProjectCategory{QString()};
    Rx<QString> m_profileUid{QString()};
    // The department departmentProjects was last loaded for.
    QString m_projectsDepartment;
};

} // namespace velmo

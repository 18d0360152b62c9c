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

    // ----- departments and projects operations -----
};

} // namespace velmo

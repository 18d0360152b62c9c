#pragma once

#include "models/department.h"
#include "state/controller.h"
#include "state/rx.h"

#include <QCoroTask>

#include <QDateTime>

#include <functional>
#include <memory>

namespace velmo {

class DepartmentController : public Controller, public std::enable_shared_from_this<DepartmentController> {
    Q_OBJECT
public:
    DepartmentController();

    static constexpr int kDefaultIconCode = 57763;

    Rx<Department> currentDepartment;
    Rx<int> departmentIconCode{kDefaultIconCode};
    Rx<bool> departmentsAtTop{true};
    Rx<QString> departmentSearchText{QString()};
    RxList<Department> searchedDepartments;

    // ----- department operations -----

    // Recomputes searchedDepartments: the profile's departments whose title contains
    // departmentSearchText, case-insensitively, in their listed order.
    void getSearchedDepartments();
    // Creates a department in users/{uid}/departments with departmentIconCode as its
    // icon, writes its id back and appends it to the profile's departments.
    // onCreated runs once the document exists (the popup closes then). Reports by snack bar.
    QCoro::Task<> newDepartment(QDateTime createdAt, QString title, QString uid,
                                std::function<void()> onCreated = {});
    // Reads users/{uid}/departments/{departmentId} into currentDepartment; a failed read
    // keeps the former value. A department the tree does not hold (the creator's
    // department of a project shared with the user) reads as "Shared with me".
    QCoro::Task<> getDepartmentInfo(QString uid, QString departmentId);
};

} // namespace velmo

/*
 * Holds the observable state of the department screens: the current department, its icon code, and
 * the search text with its results.
 */
#pragma once

#include "models/department.h"
#include "state/controller.h"
#include "state/rx.h"

#include <QCoroTask>

#include <memory>

namespace velmo {

class DepartmentController : public Controller, public std::enable_shared_from_this<DepartmentController> {
    Q_OBJECT
public:
    DepartmentController();

    static constexpr int kDefaultIconCode = 57763;

    Rx<Department> currentDepartment;
    // Starts at the same constant that others can compare with or reset to.
    Rx<int> departmentIconCode{kDefaultIconCode};
    Rx<bool> departmentsAtTop{true};
    Rx<QString> departmentSearchText{QString()};
    RxList<Department> searchedDepartments;

    // ----- department operations -----
};

} // namespace velmo

/*
 * Defines the constructor, which leaves the members at their header defaults.
 */
#include "controllers/department_controller.h"

namespace velmo {

DepartmentController::DepartmentController() = default;

} // namespace velmo

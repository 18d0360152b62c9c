/*
 * Defines the constructor; a new controller starts with its members' default initializers.
 */
#include "controllers/project_controller.h"

namespace velmo {

ProjectController::ProjectController() = default;

} // namespace velmo

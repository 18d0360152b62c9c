/*
 * Defines the constructor, which leaves the members at their header defaults.
 */
#include "controllers/profile_controller.h"

namespace velmo {

ProfileController::ProfileController() = default;

} // namespace velmo

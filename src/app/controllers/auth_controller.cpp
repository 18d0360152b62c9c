/*
 * Finds the registered AuthController through a cached weak reference.
 */
#include "controllers/auth_controller.h"

namespace velmo {

AuthController::AuthController() = default;

} // namespace velmo

#include "state/service_locator.h"

namespace velmo {

std::shared_ptr<AuthController> AuthController::instance()
{
    // Weak, so the cache does not keep the controller alive; once it expires, the next call asks
    // the ServiceLocator again.
    static std::weak_ptr<AuthController> cached;
    auto strong = cached.lock();
    if (!strong) {
        strong = ServiceLocator::instance().find<AuthController>();
        cached = strong;
    }
    return strong;
}

} // namespace velmo

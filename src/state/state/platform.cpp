/*
 * Looks the platform up on each call, so the returned reference relies on the registration
 * outliving its use.
 */
#include "state/platform.h"

#include "state/service_locator.h"
#include "values/platform_error.h"

namespace velmo {

Platform &platform()
{
    auto p = ServiceLocator::instance().find<Platform>();
    if (!p)
        throw PlatformError(PlatformError::Kind::Internal, QStringLiteral("The platform is not open"));
    return *p;
}

} // namespace velmo

/*
 * Finds the registered navigation for controllers.
 */
#include "services/navigation.h"

#include "state/service_locator.h"

#include <QtGlobal>

namespace velmo {

Navigation *navigation()
{
    // The pointer returned owns nothing, so callers must not delete it.
    Navigation *found = ServiceLocator::instance().find<Navigation>().get();
    if (!found)
        qWarning("No navigation registered");
    return found;
}

} // namespace velmo

#include "kit/resources.h"

#include <QtCore/qglobal.h>

// Q_INIT_RESOURCE declares the registration functions and must stay outside any namespace.
static void registerVelmoResources()
{
    Q_INIT_RESOURCE(assets);
    Q_INIT_RESOURCE(fonts);
}

namespace velmo {

void initResources()
{
    static const bool registered = (registerVelmoResources(), true);
    Q_UNUSED(registered);
}

} // namespace velmo

/*
 * Empties the service locator before registering into it again; snackBars() dereferences the
 * shared presenter, so one must exist.
 */
#include "support/desktop_services.h"

#include "shell/snack_bar_presenter.h"
#include "startup/desktop_services.h"
#include "state/service_locator.h"

namespace velmo::test {

void resetServices()
{
    ServiceLocator::instance().reset();
    registerDesktopServices(nullptr);
}

SnackBarPresenter &snackBars()
{
    return *SnackBarPresenter::shared();
}

} // namespace velmo::test

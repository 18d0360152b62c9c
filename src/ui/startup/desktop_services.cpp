/*
 * Fills the service locator with the desktop implementations that controllers look up by
 * interface.
 */
#include "startup/desktop_services.h"

#include "kit/file_dialog_picker.h"
#include "services/snack_bars.h"
#include "services/theme_service.h"
#include "shell/navigator.h"
#include "shell/snack_bar_presenter.h"
#include "state/service_locator.h"

namespace velmo {

void registerDesktopServices(std::shared_ptr<ThemeService> theme)
{
    auto &locator = ServiceLocator::instance();
    locator.put<SnackBars>(SnackBarPresenter::shared(), true);
    locator.put<Navigation>(Navigator::asService(), true);
    locator.put<FilePicker>(std::make_shared<FileDialogPicker>(), true);
    // A null theme leaves any earlier theme registration in place; otherwise the old entry is
    // removed before the new one goes in.
    if (theme) {
        locator.remove<ThemeService>();
        locator.put<ThemeService>(std::move(theme), true);
    }
}

} // namespace velmo

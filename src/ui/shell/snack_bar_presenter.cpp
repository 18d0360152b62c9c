/*
 * Turns error, success and warning messages into snack bars on the overlay host, remembering and
 * announcing errors and successes.
 */
#include "shell/snack_bar_presenter.h"

#include "constants/colors.h"
#include "kit/snack_bar_view.h"
#include "shell/overlay_host.h"

namespace velmo {

std::shared_ptr<SnackBarPresenter> SnackBarPresenter::shared()
{
    static const auto presenter = std::make_shared<SnackBarPresenter>();
    return presenter;
}

void SnackBarPresenter::showError(const QString &message)
{
    showOutcome(false, message);
}

void SnackBarPresenter::showSuccess(const QString &message)
{
    showOutcome(true, message);
}

void SnackBarPresenter::showWarning(const QString &message)
{
    // Bypasses showOutcome(), so a warning neither changes last() nor emits shown().
    OverlayHost::instance().showSnackBar(new SnackBarView(QStringLiteral("Error"), message, colors::orange));
}

void SnackBarPresenter::showOutcome(bool success, const QString &message)
{
    // Stored before the signal goes out, so a listener calling last() already gets this message.
    m_last = Shown{success, success ? QStringLiteral("Success") : QStringLiteral("Error"), message};
    Q_EMIT shown(success, m_last.title, message);
    OverlayHost::instance().showSnackBar(new SnackBarView(success, message));
}

} // namespace velmo

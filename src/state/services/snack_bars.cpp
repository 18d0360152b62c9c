/*
 * Passes messages to the registered snack bars; the three public functions differ only in the
 * method they call.
 */
#include "services/snack_bars.h"

#include "state/service_locator.h"

#include <QDebug>

namespace velmo {

namespace {

// show runs before this returns, so the callers' lambdas can hold message by reference.
template<typename Show>
void withSnackBars(const QString &message, Show show)
{
    if (const auto snackBars = ServiceLocator::instance().find<SnackBars>())
        show(*snackBars);
    else
        qWarning() << "No snack bars registered to show:" << message;
}

} // namespace

void showErrorSnackBar(const QString &message)
{
    withSnackBars(message, [&message](SnackBars &s) { s.showError(message); });
}

void showSuccessSnackBar(const QString &message)
{
    withSnackBars(message, [&message](SnackBars &s) { s.showSuccess(message); });
}

void showWarningSnackBar(const QString &message)
{
    withSnackBars(message, [&message](SnackBars &s) { s.showWarning(message); });
}

} // namespace velmo

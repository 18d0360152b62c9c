/*
 * Passes messages through one process-wide bus. The message is stored before the signal is
 * emitted, so a slot that calls last() already gets the new one.
 */
#include "constants/snack_bars.h"

namespace velmo {

SnackBarBus &SnackBarBus::instance()
{
    static SnackBarBus bus;
    return bus;
}

void SnackBarBus::show(bool success, const QString &message)
{
    m_last = Shown{success, success ? QStringLiteral("Success") : QStringLiteral("Error"), message};
    Q_EMIT shown(success, m_last.title, message);
}

void getErrorSnackBar(const QString &message)
{
    SnackBarBus::instance().show(false, message);
}

void getSuccessSnackBar(const QString &message)
{
    SnackBarBus::instance().show(true, message);
}

} // namespace velmo

/*
 * Tests sign-up text and shows a warning snack bar on failure, so a caller only has to act on the
 * returned bool.
 */
#include "controllers/input_validators.h"

#include "services/snack_bars.h"

namespace velmo {

namespace {

void showValidationError(const QString &message)
{
    showWarningSnackBar(message);
}

} // namespace

bool InputValidator::validateField(const QString &label, const QString &value)
{
    if (!value.trimmed().isEmpty())
        return true;
    showValidationError(label + QStringLiteral(" is empty"));
    return false;
}

bool InputValidator::validatePassword(const QString &password, const QString &confirmation)
{
    // Two blank values match and pass; emptiness is checked by validateField alone.
    if (password.trimmed() == confirmation.trimmed())
        return true;
    showValidationError(QStringLiteral("Confirm Password do not match"));
    return false;
}

} // namespace velmo

#pragma once

#include <QString>

namespace velmo {

// How controllers and validators tell the person how an operation went. The
// desktop registers its implementation in the service locator at start-up; the
// state layer only speaks to this interface.
class SnackBars {
public:
    virtual ~SnackBars() = default;

    // "Error" over the message, on 0xFFF44336.
    virtual void showError(const QString &message) = 0;
    // "Success" over the message, on 0xFF4CAF50.
    virtual void showSuccess(const QString &message) = 0;
    // "Error" over the message, on orange: a form's check that did not pass.
    virtual void showWarning(const QString &message) = 0;
};

// Through the registered SnackBars; a warning is printed when none is registered.
void showErrorSnackBar(const QString &message);
void showSuccessSnackBar(const QString &message);
void showWarningSnackBar(const QString &message);

inline const QString kSomethingWentWrong = QStringLiteral("Something went wrong, Please try again");

} // namespace velmo

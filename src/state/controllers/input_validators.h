#pragma once

#include <QString>

namespace velmo {

// The checks of the sign-up box. A failed check shows an orange snack bar
// titled "Error" and returns false.
class InputValidator {
public:
    // True when the value holds more than blanks; else "<label> is empty".
    static bool validateField(const QString &label, const QString &value);
    // True when both are equal once surrounding blanks are removed; else
    // "Confirm Password do not match".
    static bool validatePassword(const QString &password, const QString &confirmation);
};

} // namespace velmo

#pragma once

class QWidget;

namespace velmo {

// Validates every dialog text field inside form (all of them, so that every
// empty one shows its message); true when all pass. Dialogs call it before acting.
bool validateForm(QWidget *form);

} // namespace velmo

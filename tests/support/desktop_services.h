#pragma once

#include "shell/snack_bar_presenter.h"

namespace velmo::test {

// Drops every registration of the service locator and registers the desktop's
// services again (snack bars, navigation, file picking), as start-up does.
void resetServices();

// The snack bars the controllers report through: the desktop's own presenter.
SnackBarPresenter &snackBars();

} // namespace velmo::test

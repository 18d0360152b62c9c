#pragma once

#include "models/task.h"

#include <functional>

namespace velmo {

// The task dialogs, reachable from pieces that are built before them. The task
// dialogs' code sets the hooks at start-up.
struct TaskDialogs {
    // Opens the add-new-task dialog for a board column.
    static inline std::function<void(TaskStatus status)> openAddTask;
};

} // namespace velmo

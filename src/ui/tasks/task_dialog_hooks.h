#pragma once

#include <QString>

#include <functional>

namespace velmo {

// The task dialogs, reachable from pieces that are built before them. The task
// dialogs' code sets the hooks at start-up.
struct TaskDialogs {
    // Opens the add-new-task dialog for a status ("todo", "inProgress", "completed").
    static inline std::function<void(const QString &status)> openAddTask;
};

} // namespace velmo

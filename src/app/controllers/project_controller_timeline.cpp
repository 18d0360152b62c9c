/*
 * Moves a task's dates after a drag in the Gantt chart. Each project member has a separate copy of
 * the task, so the new dates are written to the copies that exist, the task lists are reloaded,
 * and the started writes are then awaited.
 */
#include "controllers/project_controller.h"

#include "constants/snack_bars.h"
#include "models/date_text.h"
#include "models/field_reader.h"
#include "state/platform.h"
#include "values/paths.h"

#include <exception>
#include <vector>

namespace velmo {

using namespace Qt::StringLiterals;

namespace {

// Waits for one started write; its failure is not reported.
QCoro::Task<> settle(QCoro::Task<> write)
{
    try {
        co_await std::move(write);
    } catch (const std::exception &) {
    }
}

} // namespace

// The end date comes before the start date. The arguments are taken by value because the coroutine
// still needs them after it suspends.
QCoro::Task<> ProjectController::updateTaskDateFromGanttChart(QDate end, QDate start, QString taskId)
{
    // Keeps the controller alive while the coroutine is suspended.
    auto self = shared_from_this();
    // Copied before the first co_await, so opening another project meanwhile does not redirect the
    // remaining writes.
    const QString department = departmentId();
    const QString project = projectId();
    const QList<Entry> members = projectMembers();
    std::vector<QCoro::Task<>> started;
    try {
        auto store = platform().store;
        const QVariantMap dates{{u"startDate"_s, toDateText(start)}, {u"endDate"_s, toDateText(end)}};
        for (const Entry &member : members) {
            const DocumentPath path =
                paths::tasks(fields::textOr(member, u"uid"_s), department, project).document(taskId);
            const bool exists = co_await store->exists(path);
            if (exists)
                started.push_back(store->update(path, dates));
        }
        // Reloads after the last write has been started (the store applies writes in order).
        self->getProjectTasks();
    } catch (const std::exception &) {
        getErrorSnackBar(kSomethingWentWrong);
    }
    // Also reached after an exception, so writes started before it are still awaited.
    for (QCoro::Task<> &write : started) {
        auto waiting = settle(std::move(write));
        co_await waiting;
    }
}

} // namespace velmo

#include "controllers/project_controller.h"

#include "controllers/member_fan_out.h"
#include "models/date_text.h"
#include "models/field_reader.h"
#include "services/snack_bars.h"
#include "state/platform.h"
#include "values/paths.h"

#include <exception>
#include <vector>

namespace velmo {

using namespace Qt::StringLiterals;

QCoro::Task<> ProjectController::updateTaskDateFromGanttChart(QDate end, QDate start, QString taskId)
{
    auto self = shared_from_this();
    const QString department = m_departmentId();
    const QString project = m_projectId();
    const QList<Entry> members = m_projectMembers();
    std::vector<StartedWrite> started;
    try {
        auto store = platform().store;
        const QString startText = toDateText(start);
        const QString endText = toDateText(end);
        const QVariantMap dates{{u"startDate"_s, startText}, {u"endDate"_s, endText}};
        const auto copyOf = [&](const Entry &member) {
            return paths::tasks(fields::textOr(member, u"uid"_s), department, project).document(taskId);
        };
        MemberFanOut fanOut = co_await MemberFanOut::startChecked(
            members, [&](const Entry &member) { return store->exists(copyOf(member)); },
            [&](const Entry &member) { return store->update(copyOf(member), dates); });
        started = fanOut.takeWrites();
        if (fanOut.startError())
            std::rethrow_exception(fanOut.startError());
        // The lists show the new dates in the task's own row; reading every task
        // again (a big board holds tens of thousands) only where it is not there once.
        if (!self->setTaskDates(taskId, startText, endText))
            self->getProjectTasks();
    } catch (const std::exception &) {
        showErrorSnackBar(kSomethingWentWrong);
        self->getProjectTasks();
    }
    // A write that fails after it started: tell the person and show what was stored.
    const FanOutOutcome outcome = co_await MemberFanOut::waitAll(std::move(started));
    if (!outcome.succeeded()) {
        showErrorSnackBar(kSomethingWentWrong);
        co_await self->getProjectTasks();
    }
}

} // namespace velmo

#include "controllers/project_controller.h"

#include "controllers/member_fan_out.h"
#include "models/field_reader.h"
#include "models/task.h"
#include "services/snack_bars.h"
#include "state/platform.h"
#include "values/paths.h"

#include <exception>
#include <utility>

namespace velmo {

using namespace Qt::StringLiterals;

namespace {

const QString kTodo = u"todo"_s;
const QString kInProgress = u"inProgress"_s;
const QString kCompleted = u"completed"_s;

const QString kTaskAdded = u"Task added successfully"_s;
const QString kTaskUpdated = u"task updated successfully"_s;
const QString kAddToCompletedFailed = u"Something went wrong in addToCompleted, Please try again"_s;
const QString kRequiredDeliverablesFailed =
    u"Something went wrong in addRequiredTaskDeliverables, Please try again"_s;

// The open project a running operation writes to, fixed when it starts.
struct ProjectCopy {
    QString departmentId;
    QString projectId;

    // users/{member uid}/departments/{departmentId}/projects/{projectId}/tasks; throws
    // PlatformError(Invalid) for a member entry without a usable uid.
    CollectionPath tasksOf(const Entry &member) const
    {
        return paths::tasks(fields::textOr(member, u"uid"_s), departmentId, projectId);
    }
};

// The stored form of a task: the thirteen keys, built from the operation's arguments.
Entry taskEntry(const ProjectController::TaskFields &f, const QString &taskID, const QVariant &requiredDeliverables,
                const QString &status)
{
    Task t;
    t.taskTitle = f.taskTitle;
    t.phase = f.phase;
    t.isDeliverableNeededForCompletion = f.isDeliverableNeededForCompletion;
    t.taskDescription = f.taskDescription;
    t.taskID = taskID;
    t.deliverables = QVariantList(f.deliverables);
    t.pilot = f.pilot;
    t.copilot = f.copilot;
    t.startDate = f.startDate;
    t.endDate = f.endDate;
    t.status = status;
    t.priorityLevel = f.priorityLevel;
    Entry entry = t.toJson();
    entry.insert(u"requiredDeliverables"_s, requiredDeliverables);
    return entry;
}

// Starts the update of the task with this change in every member's copy (update,
// not merge: a copy without the task never receives a partial document).
MemberFanOut updateInEveryCopy(const ProjectCopy &copy, const QList<Entry> &members, const QString &taskID,
                               const QVariantMap &change)
{
    auto store = platform().store;
    return MemberFanOut::start(members, [&](const Entry &member) {
        return store->update(copy.tasksOf(member).document(taskID), change);
    });
}

bool hasTaskId(const Entry &entry, const QString &taskID)
{
    return fields::textOr(entry, u"taskID"_s) == taskID;
}

} // namespace

ProjectController::TaskFields ProjectController::TaskFields::fromEntry(const Entry &entry)
{
    TaskFields f;
    f.taskTitle = fields::textOr(entry, u"taskTitle"_s);
    f.taskDescription = fields::textOr(entry, u"taskDescription"_s);
    f.phase = fields::textOr(entry, u"phase"_s);
    f.pilot = fields::textOr(entry, u"pilot"_s);
    f.copilot = fields::textOr(entry, u"copilot"_s);
    f.startDate = fields::textOr(entry, u"startDate"_s);
    f.endDate = fields::textOr(entry, u"endDate"_s);
    f.priorityLevel = fields::integerOr(entry, u"priorityLevel"_s, 3);
    f.isDeliverableNeededForCompletion = fields::integerOr(entry, u"isDeliverableNeededForCompletion"_s, 2);
    f.deliverables = fields::list(entry, u"deliverables"_s).value_or(QVariantList());
    return f;
}

RxList<Entry> &ProjectController::taskListFor(const QString &status)
{
    if (status == kTodo)
        return todoTasks;
    if (status == kInProgress)
        return inProgressTasks;
    return completedTasks;
}

// A fan-out write that was started and is not waited for: its failure is not
// reported, but the count of writes in flight follows it.
QCoro::Task<> ProjectController::awaitTaskWrite(std::shared_ptr<ProjectController> self, QCoro::Task<> write)
{
    ++self->m_pendingTaskWrites;
    try {
        co_await std::move(write);
    } catch (const std::exception &) {
    }
    if (--self->m_pendingTaskWrites == 0)
        Q_EMIT self->taskWritesSettled();
}

void ProjectController::leaveRunning(const std::shared_ptr<ProjectController> &self, MemberFanOut &fanOut)
{
    for (StartedWrite &started : fanOut.takeWrites())
        awaitTaskWrite(self, std::move(started.write));
    if (fanOut.startError())
        std::rethrow_exception(fanOut.startError());
}

QCoro::Task<> ProjectController::appendWhenWritten(std::shared_ptr<ProjectController> self, QCoro::Task<> write,
                                                   Entry entry, QString status)
{
    ++self->m_pendingTaskWrites;
    bool written = false;
    try {
        co_await std::move(write);
        written = true;
    } catch (const std::exception &) {
    }
    if (written)
        self->taskListFor(status).append(std::move(entry));
    if (--self->m_pendingTaskWrites == 0)
        Q_EMIT self->taskWritesSettled();
}

QCoro::Task<> ProjectController::getProjectTasks()
{
    auto self = shared_from_this();
    const QString owner = m_ownerUid();
    const QString department = m_departmentId();
    const QString project = m_projectId();
    ++m_taskListLoads;
    todoTasks.clear();
    inProgressTasks.clear();
    completedTasks.clear();
    try {
        auto store = platform().store;
        const DocumentList docs = co_await store->list(paths::tasks(owner, department, project));
        // Another project was opened meanwhile: its own load fills the lists.
        if (owner != m_ownerUid() || department != m_departmentId() || project != m_projectId()) {
            --m_taskListLoads;
            co_return;
        }
        QList<Entry> todo;
        QList<Entry> inProgress;
        QList<Entry> completed;
        for (const Document &doc : docs) {
            const QString status = fields::textOr(doc.data, u"status"_s);
            if (status == kTodo)
                todo.append(doc.data);
            else if (status == kInProgress)
                inProgress.append(doc.data);
            else
                completed.append(doc.data);
        }
        todoTasks.set(std::move(todo));
        inProgressTasks.set(std::move(inProgress));
        completedTasks.set(std::move(completed));
    } catch (const std::exception &) {
        // A failed load leaves the lists empty.
    }
    --m_taskListLoads;
    Q_EMIT taskListsReloaded();
}

QCoro::Task<> ProjectController::addNewTask(TaskFields fields, QString status)
{
    auto self = shared_from_this();
    taskSaving = true;
    try {
        const ProjectCopy copy{m_departmentId(), m_projectId()};
        auto store = platform().store;
        const QString taskID = store->newId(paths::tasks(m_ownerUid(), copy.departmentId, copy.projectId));
        const Entry entry = taskEntry(fields, taskID, QVariant(), status);
        MemberFanOut fanOut = MemberFanOut::start(m_projectMembers(), [&](const Entry &member) {
            return store->replace(copy.tasksOf(member).document(taskID), entry);
        });
        // The signed-in user's own copy shows the task once it is written.
        for (StartedWrite &started : fanOut.takeWrites()) {
            if (started.memberUid == m_ownerUid())
                appendWhenWritten(self, std::move(started.write), entry, status);
            else
                awaitTaskWrite(self, std::move(started.write));
        }
        if (fanOut.startError())
            std::rethrow_exception(fanOut.startError());
        taskSaving = false;
        showSuccessSnackBar(kTaskAdded);
    } catch (const std::exception &) {
        taskSaving = false;
        showErrorSnackBar(kSomethingWentWrong);
    }
    co_return;
}

QCoro::Task<> ProjectController::updateTask(QString taskID, TaskFields fields, QString status)
{
    auto self = shared_from_this();
    taskSaving = true;
    try {
        RxList<Entry> &list = taskListFor(status);
        QVariant stored;
        for (const Entry &e : list) {
            if (hasTaskId(e, taskID)) {
                stored = e.value(u"requiredDeliverables"_s);
                break;
            }
        }
        const Entry entry = taskEntry(fields, taskID, stored, status);
        list.modify([&](QList<Entry> &items) {
            items.removeIf([&](const Entry &e) { return hasTaskId(e, taskID); });
            items.append(entry);
        });

        QVariantMap changes = entry;
        changes.remove(u"requiredDeliverables"_s);
        const ProjectCopy copy{m_departmentId(), m_projectId()};
        auto store = platform().store;
        MemberFanOut fanOut = co_await MemberFanOut::startChecked(
            m_projectMembers(),
            [&](const Entry &member) { return store->exists(copy.tasksOf(member).document(taskID)); },
            [&](const Entry &member) {
                return store->update(copy.tasksOf(member).document(taskID), changes);
            });
        leaveRunning(self, fanOut);
        taskSaving = false;
        showSuccessSnackBar(kTaskUpdated);
    } catch (const std::exception &) {
        taskSaving = false;
        showErrorSnackBar(kSomethingWentWrong);
    }
}

QCoro::Task<> ProjectController::deleteProjectTask(QString status, QString taskID)
{
    auto self = shared_from_this();
    try {
        taskListFor(status).removeIf([&](const Entry &e) { return hasTaskId(e, taskID); });
        notifyObservers();
        const ProjectCopy copy{m_departmentId(), m_projectId()};
        auto store = platform().store;
        MemberFanOut fanOut = MemberFanOut::start(m_projectMembers(), [&](const Entry &member) {
            return store->remove(copy.tasksOf(member).document(taskID));
        });
        leaveRunning(self, fanOut);
    } catch (const std::exception &) {
        showErrorSnackBar(kSomethingWentWrong);
    }
    co_return;
}

QCoro::Task<> ProjectController::moveTask(QString taskID, TaskFields fields, QString status, QString newStatus,
                                          std::optional<QVariantList> requiredDeliverables, QString failureMessage)
{
    auto self = shared_from_this();
    try {
        const QVariant required = requiredDeliverables ? QVariant(QVariantList(*requiredDeliverables)) : QVariant();
        Entry entry = taskEntry(fields, taskID, required, newStatus);

        // The list the task leaves: of the two other lists, the one its current status names.
        RxList<Entry> *leaves = nullptr;
        if (newStatus == kTodo)
            leaves = status == kInProgress ? &inProgressTasks : &completedTasks;
        else if (newStatus == kInProgress)
            leaves = status == kTodo ? &todoTasks : &completedTasks;
        else
            leaves = status == kTodo ? &todoTasks : &inProgressTasks;
        leaves->removeIf([&](const Entry &e) { return hasTaskId(e, taskID); });
        taskListFor(newStatus).append(std::move(entry));

        const QVariantMap change{{u"status"_s, newStatus}};
        MemberFanOut fanOut =
            updateInEveryCopy({m_departmentId(), m_projectId()}, m_projectMembers(), taskID, change);
        leaveRunning(self, fanOut);
    } catch (const std::exception &) {
        showErrorSnackBar(failureMessage);
    }
    co_return;
}

QCoro::Task<> ProjectController::addToTodo(QString taskID, TaskFields fields, QString status)
{
    return moveTask(std::move(taskID), std::move(fields), std::move(status), kTodo, std::nullopt,
                    kSomethingWentWrong);
}

QCoro::Task<> ProjectController::addToInProgress(QString taskID, TaskFields fields, QString status)
{
    return moveTask(std::move(taskID), std::move(fields), std::move(status), kInProgress, std::nullopt,
                    kSomethingWentWrong);
}

QCoro::Task<> ProjectController::addToCompleted(QString taskID, TaskFields fields, QString status,
                                                std::optional<QVariantList> requiredDeliverables)
{
    return moveTask(std::move(taskID), std::move(fields), std::move(status), kCompleted,
                    std::move(requiredDeliverables), kAddToCompletedFailed);
}

QCoro::Task<> ProjectController::addRequiredTaskDeliverables(QVariantList requiredDeliverables, QString taskID)
{
    auto self = shared_from_this();
    taskSaving = true;
    try {
        const QVariantMap change{{u"requiredDeliverables"_s, QVariantList(requiredDeliverables)}};
        MemberFanOut fanOut =
            updateInEveryCopy({m_departmentId(), m_projectId()}, m_projectMembers(), taskID, change);
        leaveRunning(self, fanOut);
    } catch (const std::exception &) {
        showErrorSnackBar(kRequiredDeliverablesFailed);
    }
    taskSaving = false;
    co_return;
}

QString ProjectController::getProfileUrlFromUID(const QString &uid) const
{
    QString url;
    for (const User &user : m_allUsers) {
        if (user.uid && *user.uid == uid)
            url = user.profilePhoto.value_or(QString());
    }
    return url;
}

} // namespace velmo

/*
 * Keeps a project's tasks in three status lists and copies each change to every project member's
 * stored copy. An edit, delete or status move changes the lists first and then starts the writes,
 * while a new task appears once the signed-in user's own write has finished. Started writes run on
 * after the operation returns; a failure among them shows an error and reloads the lists through
 * getProjectTasks. m_taskIndex maps a task ID to its list and row, so appends, removals and
 * refills must be matched by a call to it before the next lookup.
 */
#include "controllers/project_controller.h"

#include "controllers/member_fan_out.h"
#include "models/field_reader.h"
#include "models/task.h"
#include "services/snack_bars.h"
#include "state/platform.h"
#include "store/document_store.h"
#include "values/paths.h"

#include <exception>
#include <optional>
#include <utility>

namespace velmo {

using namespace Qt::StringLiterals;

namespace {

const QString kTaskAdded = u"Task added successfully"_s;
const QString kTaskUpdated = u"task updated successfully"_s;
const QString kAddToCompletedFailed = u"Something went wrong in addToCompleted, Please try again"_s;
const QString kRequiredDeliverablesFailed =
    u"Something went wrong in addRequiredTaskDeliverables, Please try again"_s;

// Reads the tasks straight into the board's three lists, where the rows are read
// (the store's worker): no list of every task is built on the way.
class TaskColumnsSink : public RowSink {
public:
    void row(QByteArrayView, QByteArrayView data) override
    {
        // The row's key is ignored: the task is built from the document data alone, and its own
        // status picks the list.
        Task task = Task::fromCbor(data, m_texts);
        switch (task.status) {
        case TaskStatus::Todo:
            todo.append(std::move(task));
            break;
        case TaskStatus::InProgress:
            inProgress.append(std::move(task));
            break;
        case TaskStatus::Completed:
            completed.append(std::move(task));
            break;
        }
    }

    QList<Task> todo;
    QList<Task> inProgress;
    QList<Task> completed;

private:
    cbor::TextCache m_texts;
};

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

// The task as stored under taskID with this status.
Task storedTask(Task task, const QString &taskID, std::optional<QList<TaskFile>> requiredDeliverables,
                TaskStatus status)
{
    task.taskID = taskID;
    task.requiredDeliverables = std::move(requiredDeliverables);
    task.status = status;
    return task;
}

// Starts the update of the task with this change in every member's copy (update,
// not merge: a copy without the task never receives a partial document).
MemberFanOut updateInEveryCopy(const ProjectCopy &copy, const QList<Entry> &members, const QString &taskID,
                               const QVariantMap &change)
{
    const auto store = platform().store;
    return MemberFanOut::startUpdate(
        members, [&](const Entry &member) { return copy.tasksOf(member).document(taskID); }, change, *store);
}

bool hasTaskId(const Task &task, const QString &taskID)
{
    return task.taskID == taskID;
}

} // namespace

const RxList<Task> &ProjectController::taskListFor(TaskStatus status) const
{
    switch (status) {
    case TaskStatus::Todo:
        return m_todoTasks;
    case TaskStatus::InProgress:
        return m_inProgressTasks;
    case TaskStatus::Completed:
        // Leaves the switch so that the completed list is returned after it, which gives every
        // path a return value.
        break;
    }
    return m_completedTasks;
}

RxList<Task> &ProjectController::listFor(TaskStatus status)
{
    // Casting const away is sound here because this method is non-const, so the list it reaches
    // belongs to a mutable object.
    return const_cast<RxList<Task> &>(std::as_const(*this).taskListFor(status));
}

// Returns a copy, so the result stays valid when the lists change afterwards. An ID the index
// reports as shared has no single row, so the lists are scanned in board order and the first match
// wins: with one match in progress and one completed, the one in progress is returned.
std::optional<Task> ProjectController::findTask(const QString &taskID) const
{
    if (m_taskIndex.isShared(taskID)) {
        for (const RxList<Task> *list : {&m_todoTasks, &m_inProgressTasks, &m_completedTasks}) {
            for (const Task &task : *list) {
                if (hasTaskId(task, taskID))
                    return task;
            }
        }
        return std::nullopt;
    }
    const std::optional<TaskIndex::Place> place = m_taskIndex.find(taskID);
    if (!place)
        return std::nullopt;
    return taskListFor(place->status).at(place->row);
}

void ProjectController::setTaskLists(QList<Task> todo, QList<Task> inProgress, QList<Task> completed)
{
    m_todoTasks.set(std::move(todo));
    m_inProgressTasks.set(std::move(inProgress));
    m_completedTasks.set(std::move(completed));
    // Rows recorded for the old lists mean nothing now, so the index is rebuilt once all three
    // lists are in place.
    m_taskIndex.rebuild();
}

void ProjectController::appendTask(Task task)
{
    // Read before the move below, since the index needs the status after the task has been handed
    // over.
    const TaskStatus status = task.status;
    listFor(status).append(std::move(task));
    m_taskIndex.appended(status);
}

// Gives a row only if the task sits in the list of the given status. A shared ID, an unknown ID
// and a task in another list all give nullopt, so callers must handle shared IDs themselves first.
std::optional<qsizetype> ProjectController::rowOfTask(TaskStatus status, const QString &taskID)
{
    if (m_taskIndex.isShared(taskID))
        return std::nullopt;
    const std::optional<TaskIndex::Place> place = m_taskIndex.find(taskID);
    if (!place || place->status != status)
        return std::nullopt;
    return place->row;
}

// Returns false when the ID is unknown or shared, which tells updateTaskDateFromGanttChart to
// reload all tasks instead. The task is replaced in its own row, so the index stays right without
// an update.
bool ProjectController::setTaskDates(const QString &taskID, const QString &startDate, const QString &endDate)
{
    if (m_taskIndex.isShared(taskID))
        return false;
    const std::optional<TaskIndex::Place> place = m_taskIndex.find(taskID);
    if (!place)
        return false;
    RxList<Task> &list = listFor(place->status);
    Task task = list.at(place->row);
    // Equal dates count as success, but nothing is replaced and no signal goes out.
    if (task.startDate == startDate && task.endDate == endDate)
        return true;
    task.startDate = startDate;
    task.endDate = endDate;
    list.replaceAt(place->row, std::move(task));
    Q_EMIT taskListsChanged();
    return true;
}

void ProjectController::removeTask(TaskStatus status, const QString &taskID)
{
    RxList<Task> &list = listFor(status);
    if (m_taskIndex.isShared(taskID)) {
        // Every task with this ID leaves this one list; matches in the other two stay. Several
        // rows may shift at once, hence the full rebuild.
        list.removeIf([&](const Task &t) { return hasTaskId(t, taskID); });
        m_taskIndex.rebuild();
        return;
    }
    if (const std::optional<qsizetype> row = rowOfTask(status, taskID)) {
        list.removeAt(*row);
        m_taskIndex.removed(taskID);
    }
}

// Puts the task last in its list, whether or not an earlier version was there. The status passed
// in must be the one the task carries, because it selects both the list and the index entry.
void ProjectController::replaceTaskAtEnd(TaskStatus status, const QString &taskID, Task task)
{
    RxList<Task> &list = listFor(status);
    if (m_taskIndex.isShared(taskID)) {
        // Removal and append happen inside one modify call, so the list is changed in a single
        // step.
        list.modify([&](QList<Task> &items) {
            items.removeIf([&](const Task &t) { return hasTaskId(t, taskID); });
            items.append(std::move(task));
        });
        m_taskIndex.rebuild();
        return;
    }
    if (const std::optional<qsizetype> row = rowOfTask(status, taskID)) {
        m_taskIndex.removed(taskID);
        list.moveToEnd(*row, std::move(task));
    } else {
        list.append(std::move(task));
    }
    // Reached from both branches: the old entry, if there was one, has been dropped, and the task
    // is now the last row of its list.
    m_taskIndex.appended(status);
}

// The started writes of one fan-out, not waited for by the operation: the count of
// writes in flight follows them, and a failure is told once and the lists are reloaded
// from the store, so the board never keeps showing what was not stored.
QCoro::Task<> ProjectController::awaitTaskWrites(std::shared_ptr<ProjectController> self,
                                                 QCoro::Task<FanOutOutcome> writes)
{
    // Counted before the first suspension. QCoro tasks start running when called, so the count is
    // already raised when the caller gets control back.
    ++self->m_pendingTaskWrites;
    const FanOutOutcome outcome = co_await std::move(writes);
    if (!outcome.succeeded()) {
        showErrorSnackBar(kSomethingWentWrong);
        // The reload is awaited before the count drops, so taskWritesSettled comes after the lists
        // have been read again.
        co_await self->getProjectTasks();
    }
    if (--self->m_pendingTaskWrites == 0)
        Q_EMIT self->taskWritesSettled();
}

void ProjectController::leaveRunning(const std::shared_ptr<ProjectController> &self, MemberFanOut &fanOut)
{
    // Must be taken before fanOut is moved from on the next line. Writes that did start are still
    // followed to their end, and only then is the start error passed on to the caller's catch
    // block, which reports it.
    const std::exception_ptr startError = fanOut.startError();
    awaitTaskWrites(self, MemberFanOut::waitAll(std::move(fanOut)));
    if (startError)
        std::rethrow_exception(startError);
}

QCoro::Task<> ProjectController::appendWhenWritten(std::shared_ptr<ProjectController> self, QCoro::Task<> write,
                                                   Task task)
{
    ++self->m_pendingTaskWrites;
    // The result is carried out of the try block in a flag because C++ does not allow co_await
    // inside a catch handler, and the failure path has to await the reload.
    bool written = false;
    try {
        co_await std::move(write);
        written = true;
    } catch (const std::exception &) {
    }
    if (written) {
        self->appendTask(std::move(task));
    } else {
        showErrorSnackBar(kSomethingWentWrong);
        co_await self->getProjectTasks();
    }
    // An add can hold two counts, one for the user's own write and one for the rest. When the
    // first finishes the count goes from 2 to 1 and nothing is emitted; the second brings it to 0
    // and sends the signal.
    if (--self->m_pendingTaskWrites == 0)
        Q_EMIT self->taskWritesSettled();
}

QCoro::Task<> ProjectController::getProjectTasks()
{
    auto self = shared_from_this();
    // These three values identify the load. They are compared with the current ones after the
    // listing, since the user may have switched projects during the wait.
    const QString owner = m_ownerUid();
    const QString department = m_departmentId();
    const QString project = m_projectId();
    ++m_taskListLoads;
    // Clears the board before the listing starts, so tasks of the previous project are not shown
    // while this one loads.
    setTaskLists({}, {}, {});
    m_tasksLoading = true;
    try {
        auto columns = std::make_shared<TaskColumnsSink>();
        QCoro::Task<> listing = platform().store->listRows(paths::tasks(owner, department, project), columns);
        co_await listing;
        // Another project was opened meanwhile: its own load fills the lists.
        if (owner != m_ownerUid() || department != m_departmentId() || project != m_projectId()) {
            // The early return has to give back its own count. m_tasksLoading is left alone
            // because it now belongs to the newer load.
            --m_taskListLoads;
            co_return;
        }
        setTaskLists(std::move(columns->todo), std::move(columns->inProgress), std::move(columns->completed));
        m_tasksLoading = false;
        m_tasksLoadFailed = false;
    } catch (const std::exception &) {
        // A failed load leaves the lists empty and says so; reopening the board loads again.
        m_tasksLoading = false;
        m_tasksLoadFailed = true;
        showErrorSnackBar(kSomethingWentWrong);
    }
    --m_taskListLoads;
    Q_EMIT taskListsReloaded();
    applyHeldChanges();
}

QCoro::Task<> ProjectController::addNewTask(Task task, TaskStatus status)
{
    auto self = shared_from_this();
    m_taskSaving = true;
    try {
        const ProjectCopy copy{m_departmentId(), m_projectId()};
        auto store = platform().store;
        // One ID is generated and used in every member's copy, so later updates and deletes can
        // address the task by the same ID everywhere.
        const QString taskID = store->newId(paths::tasks(m_ownerUid(), copy.departmentId, copy.projectId));
        const Task stored = storedTask(std::move(task), taskID, std::nullopt, status);
        const QVariantMap entry = stored.toJson();
        MemberFanOut fanOut = MemberFanOut::start(m_projectMembers(), [&](const Entry &member) {
            return store->replace(copy.tasksOf(member).document(taskID), entry);
        });
        // The signed-in user's own copy shows the task once it is written.
        std::vector<StartedWrite> others;
        // Splits the started writes by member: the user's own write adds the task to the board
        // when it succeeds, and the others are awaited together.
        for (StartedWrite &started : fanOut.takeWrites()) {
            if (started.memberUid == m_ownerUid())
                appendWhenWritten(self, std::move(started.write), stored);
            else
                others.push_back(std::move(started));
        }
        awaitTaskWrites(self, MemberFanOut::waitAll(std::move(others)));
        if (fanOut.startError())
            std::rethrow_exception(fanOut.startError());
        m_taskSaving = false;
        showSuccessSnackBar(kTaskAdded);
    } catch (const std::exception &) {
        m_taskSaving = false;
        showErrorSnackBar(kSomethingWentWrong);
    }
    co_return;
}

QCoro::Task<> ProjectController::updateTask(QString taskID, Task task, TaskStatus status)
{
    auto self = shared_from_this();
    m_taskSaving = true;
    try {
        // Deliverables already held in the list are carried over to the edited task, because
        // storedTask replaces whatever the edit contains. If the task is not in the list of this
        // status, the value stays nullopt.
        std::optional<QList<TaskFile>> required;
        if (m_taskIndex.isShared(taskID)) {
            for (const Task &t : listFor(status)) {
                if (hasTaskId(t, taskID)) {
                    required = t.requiredDeliverables;
                    break;
                }
            }
        } else if (const std::optional<qsizetype> row = rowOfTask(status, taskID)) {
            required = listFor(status).at(*row).requiredDeliverables;
        }
        const Task stored = storedTask(std::move(task), taskID, required, status);
        replaceTaskAtEnd(status, taskID, stored);

        QVariantMap changes = stored.toJson();
        // Leaves the stored deliverables untouched: an update changes just the fields it names.
        changes.remove(u"requiredDeliverables"_s);
        const ProjectCopy copy{m_departmentId(), m_projectId()};
        auto store = platform().store;
        // Checks each member's copy for the task before updating it. The board already shows the
        // edit while this is awaited.
        MemberFanOut fanOut = co_await MemberFanOut::startChecked(
            m_projectMembers(),
            [&](const Entry &member) { return store->exists(copy.tasksOf(member).document(taskID)); },
            [&](const Entry &member) {
                return store->update(copy.tasksOf(member).document(taskID), changes);
            });
        leaveRunning(self, fanOut);
        m_taskSaving = false;
        showSuccessSnackBar(kTaskUpdated);
    } catch (const std::exception &) {
        m_taskSaving = false;
        showErrorSnackBar(kSomethingWentWrong);
        // The board showed the edit already: back to what is stored.
        getProjectTasks();
    }
}

QCoro::Task<> ProjectController::deleteProjectTask(TaskStatus status, QString taskID)
{
    auto self = shared_from_this();
    try {
        // The task leaves the board before any write starts; if a write cannot start, the reload
        // below brings the lists back to what is stored.
        removeTask(status, taskID);
        notifyObservers();
        const ProjectCopy copy{m_departmentId(), m_projectId()};
        auto store = platform().store;
        MemberFanOut fanOut = MemberFanOut::start(m_projectMembers(), [&](const Entry &member) {
            return store->remove(copy.tasksOf(member).document(taskID));
        });
        leaveRunning(self, fanOut);
    } catch (const std::exception &) {
        showErrorSnackBar(kSomethingWentWrong);
        getProjectTasks();
    }
    // Nothing in the body is awaited, so this statement is what makes the function a coroutine.
    co_return;
}

QCoro::Task<> ProjectController::changeStatus(QString taskID, Task task, TaskStatus status, TaskStatus newStatus,
                                              std::optional<QList<TaskFile>> requiredDeliverables,
                                              QString failureMessage)
{
    auto self = shared_from_this();
    try {
        Task moved = storedTask(std::move(task), taskID, std::move(requiredDeliverables), newStatus);

        // The list the task leaves: of the two other lists, the one its current status names.
        TaskStatus leaving = status;
        if (status == newStatus)
            leaving = newStatus == TaskStatus::Completed ? TaskStatus::InProgress : TaskStatus::Completed;
        removeTask(leaving, taskID);
        appendTask(std::move(moved));

        // Sends the status alone, so the other fields of each stored copy stay as they are.
        const QVariantMap change{{u"status"_s, taskStatusText(newStatus)}};
        MemberFanOut fanOut =
            updateInEveryCopy({m_departmentId(), m_projectId()}, m_projectMembers(), taskID, change);
        leaveRunning(self, fanOut);
    } catch (const std::exception &) {
        showErrorSnackBar(failureMessage);
        getProjectTasks();
    }
    co_return;
}

QCoro::Task<> ProjectController::addToTodo(QString taskID, Task task, TaskStatus status)
{
    return changeStatus(std::move(taskID), std::move(task), status, TaskStatus::Todo, std::nullopt,
                        kSomethingWentWrong);
}

QCoro::Task<> ProjectController::addToInProgress(QString taskID, Task task, TaskStatus status)
{
    return changeStatus(std::move(taskID), std::move(task), status, TaskStatus::InProgress, std::nullopt,
                        kSomethingWentWrong);
}

QCoro::Task<> ProjectController::addToCompleted(QString taskID, Task task, TaskStatus status,
                                                std::optional<QList<TaskFile>> requiredDeliverables)
{
    return changeStatus(std::move(taskID), std::move(task), status, TaskStatus::Completed,
                        std::move(requiredDeliverables), kAddToCompletedFailed);
}

// Moved means the change was started, not that it is stored; later failures are reported by the
// running operation. NotFound also covers a task that already has the target status.
ProjectController::MoveResult ProjectController::moveTask(const QString &taskID, TaskStatus to)
{
    const std::optional<Task> task = findTask(taskID);
    if (!task || task->status == to)
        return MoveResult::NotFound;
    switch (to) {
    case TaskStatus::Todo:
        addToTodo(taskID, *task, task->status);
        break;
    case TaskStatus::InProgress:
        addToInProgress(taskID, *task, task->status);
        break;
    case TaskStatus::Completed:
        // Stops before anything changes, so the caller can ask for the deliverables first.
        if (task->isDeliverableNeededForCompletion == 1)
            return MoveResult::NeedsDeliverables;
        addToCompleted(taskID, *task, task->status);
        break;
    }
    return MoveResult::Moved;
}

// Writes the deliverables to the stored copies without changing the lists in memory, so the catch
// block has no board change to undo.
QCoro::Task<> ProjectController::addRequiredTaskDeliverables(QList<TaskFile> requiredDeliverables, QString taskID)
{
    auto self = shared_from_this();
    m_taskSaving = true;
    try {
        const QVariantMap change{{u"requiredDeliverables"_s, toJson(requiredDeliverables)}};
        MemberFanOut fanOut =
            updateInEveryCopy({m_departmentId(), m_projectId()}, m_projectMembers(), taskID, change);
        leaveRunning(self, fanOut);
    } catch (const std::exception &) {
        showErrorSnackBar(kRequiredDeliverablesFailed);
    }
    m_taskSaving = false;
    co_return;
}

QString ProjectController::getProfileUrlFromUID(const QString &uid) const
{
    QString url;
    // The loop does not stop at a match, so the last user with this uid decides the result. No
    // match, or a user without a photo, gives an empty string.
    for (const User &user : m_allUsers) {
        if (user.uid && *user.uid == uid)
            url = user.profilePhoto.value_or(QString());
    }
    return url;
}

} // namespace velmo

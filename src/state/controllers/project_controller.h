#pragma once

#include "controllers/task_index.h"
#include "models/asset.h"
#include "models/comment.h"
#include "models/project.h"
#include "models/task.h"
#include "models/task_draft.h"
#include "models/user.h"
#include "state/controller.h"
#include "state/rx.h"
#include "store/change_event.h"

#include <QCoroTask>
#include <QDateTime>
#include <QFileInfo>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velmo {

class MemberFanOut;
struct StartedWrite;
struct FanOutOutcome;

// Task entries, member entries and deliverable entries are key/value maps read by key.
using Entry = QVariantMap;

class ProjectController : public Controller, public std::enable_shared_from_this<ProjectController> {
    Q_OBJECT
public:
    ProjectController();

    Rx<bool> deliverableUploadStarting{false};
    Rx<bool> deliverableUploadFinishing{false};
    Rx<bool> notesSearching{false};
    Rx<bool> membersUpdating{false};
    RxList<Comment> comments;
    RxList<QString> commentFiles; // local file paths
    RxList<Asset> assets;
    RxList<QString> assetCategories;
    Rx<QString> selectedAssetCategory{QString()};
    RxList<Entry> assetFiles;
    RxMap<QString, int> commentFileProgress;
    RxMap<QString, int> assetFileProgress;
    Rx<int> notesFilter{1};
    Rx<double> uploadProgress{0.0};
    Rx<QString> notesSearchText{QString()};

    // ----- the open project -----

    // Whose copy of the project is open (the signed-in user's), in which department, which project.
    const Rx<QString> &ownerUid() const { return m_ownerUid; }
    const Rx<QString> &departmentId() const { return m_departmentId; }
    const Rx<QString> &projectId() const { return m_projectId; }
    // The open project's document, as last read by getProjectData.
    const Rx<Project> &currentProject() const { return m_currentProject; }
    // The member entries of the open project, as last read by getProjectMembers.
    const RxList<Entry> &projectMembers() const { return m_projectMembers; }
    // Every user document, as last read by getUsers.
    const RxList<User> &allUsers() const { return m_allUsers; }

    // Points the controller at users/{ownerUid}/departments/{departmentId}/projects/{projectId}
    // without loading anything (updateProject points, then loads).
    void pointAt(QString departmentId, QString projectId, QString ownerUid);

    // ----- projects of a department and opening a project -----

    // The projects screen's search text, the categories holding a match, and the
    // matches of the category last asked for with getSearchedProjects.
    const Rx<QString> &projectSearchText() const { return m_projectSearchText; }
    const RxList<QString> &projectCategories() const { return m_projectCategories; }
    const RxList<Project> &searchedProjects() const { return m_searchedProjects; }
    // The projects screen's search field changed: keeps the text and, when there is
    // one, recomputes projectCategories.
    void searchProjects(QString text);

    // True once a project document has been read since this controller was created.
    bool projectRead = false;

    // Creates a project in the department departmentId of users/{uid}, with the creator as
    // its first member and no lead or co-pilot yet; appends it to the profile's
    // departmentProjects. onCreated runs once the document exists. Reports by snack bar.
    QCoro::Task<> newProject(QString departmentId, QString category, QDateTime createdAt, QString description,
                             QString name, QString uid, std::function<void()> onCreated = {});
    // projectCategories: the categories of the projects whose title contains
    // projectSearchText (case-insensitive), first occurrences, in list order.
    void getSearchedProjectsCategories();
    // searchedProjects: the matching projects of one category, in list order.
    void getSearchedProjects(QString category);
    // Reloads allUsers with every user document.
    QCoro::Task<> getUsers();
    // Reads every user document again and replaces allUsers once they are in;
    // the list shown meanwhile (or after a failed read) stays as it was.
    QCoro::Task<> refreshUsers();
    // Writes the project's lastOpened, then opens its dashboard. A failed write opens nothing.
    QCoro::Task<> updateProjectLastOpenedParameter(QString departmentId, QDateTime time, QString projectId,
                                                   QString uid);
    // Points the controller at users/{ownerUid}/departments/{departmentId}/projects/{projectId}
    // and starts loading it.
    void updateProject(QString departmentId, QString projectId, QString ownerUid);
    // Reads the open project into currentProject, then starts the loads of its lists.
    QCoro::Task<> getProjectData();
    // Reloads projectMembers from the open project's members.
    QCoro::Task<> getProjectMembers();

    // ----- tasks -----

    // The task lists of the open project's board, as last loaded or changed.
    const RxList<Task> &todoTasks() const { return m_todoTasks; }
    const RxList<Task> &inProgressTasks() const { return m_inProgressTasks; }
    const RxList<Task> &completedTasks() const { return m_completedTasks; }
    // The list that shows tasks of this status.
    const RxList<Task> &taskListFor(TaskStatus status) const;
    // The task with this id in any of the lists, if one is there.
    std::optional<Task> findTask(const QString &taskID) const;

    // Reloads todoTasks, inProgressTasks and completedTasks from the signed-in user's
    // copy; a task whose "status" is missing or unknown lands in completedTasks. A load
    // that fails shows the error snack bar and leaves the lists empty.
    QCoro::Task<> getProjectTasks();
    // Creates the task under one new id in every member's copy; the local entry appears
    // once the signed-in user's copy is written. "Task added successfully" once every
    // write has been started.
    QCoro::Task<> addNewTask(Task task, TaskStatus status);
    // Moves the task to the end of its list and rewrites its fields (all but
    // "requiredDeliverables") in every member's copy that holds it, checking each copy first.
    QCoro::Task<> updateTask(QString taskID, Task task, TaskStatus status);
    // Removes the task from the list of status and from every member's copy.
    QCoro::Task<> deleteProjectTask(TaskStatus status, QString taskID);
    // The moves between the lists: the local entry moves at once, the stored copies get
    // only the new "status" (copies that lack the task are left alone).
    QCoro::Task<> addToTodo(QString taskID, Task task, TaskStatus status);
    QCoro::Task<> addToInProgress(QString taskID, Task task, TaskStatus status);
    QCoro::Task<> addToCompleted(QString taskID, Task task, TaskStatus status,
                                 std::optional<QList<TaskFile>> requiredDeliverables = std::nullopt);
    // Stores the list under "requiredDeliverables" in every member's copy that holds the task.
    QCoro::Task<> addRequiredTaskDeliverables(QList<TaskFile> requiredDeliverables, QString taskID);
    // The "profilePhoto" of the last user of allUsers with this uid, or "".
    QString getProfileUrlFromUID(const QString &uid) const;

    // What moveTask did.
    enum class MoveResult {
        Moved,             // the move has started
        NeedsDeliverables, // completing it needs deliverables first: nothing moved
        NotFound,          // no task with this id, or it is already there
    };
    // Moves a task of the board to another list. A to-do or in-progress task whose
    // deliverables are needed for completion (1) is not completed here: the caller
    // asks for them and completes it with addToCompleted.
    MoveResult moveTask(const QString &taskID, TaskStatus to);

    // ----- the task dialogs' intents -----

    // The draft a new add-task dialog starts from: phase "3D Design", nothing typed,
    // no deliverables, and the priority and deliverable answer of the last task
    // written from a dialog (1 and 1 before the first).
    TaskDraft newTaskDraft() const;
    // "Add Task": creates draft.newTask() in the given status (as addNewTask does)
    // and remembers its priority and answer for the next add dialog.
    QCoro::Task<> addNewTask(TaskDraft draft, TaskStatus status);
    // "Edit Task": writes draft.editedTask(current) (as updateTask does) and
    // remembers its priority and answer for the next add dialog.
    QCoro::Task<> updateTask(Task current, TaskDraft draft);

    // A task dialog's save is being started; the board shows its busy text meanwhile.
    const Rx<bool> &taskSaving() const { return m_taskSaving; }
    // getProjectTasks is reading the lists.
    const Rx<bool> &tasksLoading() const { return m_tasksLoading; }
    // The last task load failed; reopening the board loads again.
    const Rx<bool> &tasksLoadFailed() const { return m_tasksLoadFailed; }

    // Writes to member copies that were started and have not finished yet.
    int pendingTaskWrites() const { return m_pendingTaskWrites; }
    // A load of the three task lists is running (they may be empty meanwhile).
    bool taskListsLoading() const { return m_taskListLoads > 0; }

Q_SIGNALS:
    // pendingTaskWrites() went back to 0.
    void taskWritesSettled();
    // getProjectData has read the open project's document into currentProject; the
    // loads of its lists start right after. Other controllers start their own loads here.
    void projectOpened();
    // getProjectData could not read the open project's document (it could not be
    // reached, or it is gone); nothing of it is shown.
    void projectOpenFailed();
    // getProjectTasks has filled the three task lists (or left them empty after a failure).
    void taskListsReloaded();
    // A change made elsewhere changed, added, removed or moved one task of the lists.
    void taskListsChanged();

private:
    Rx<QString> m_ownerUid{QString()};
    Rx<QString> m_departmentId{QString()};
    Rx<QString> m_projectId{QString()};
    Rx<Project> m_currentProject;
    RxList<Entry> m_projectMembers;
    RxList<User> m_allUsers;
    Rx<QString> m_projectSearchText{QString()};
    RxList<Project> m_searchedProjects;
    RxList<QString> m_projectCategories;
    int m_taskListLoads = 0;

    RxList<Task> m_todoTasks;
    RxList<Task> m_inProgressTasks;
    RxList<Task> m_completedTasks;
    RxList<Task> &listFor(TaskStatus status);
    // Finds tasks of the three lists by id; every change of the lists goes through
    // the helpers below, which keep it up to date.
    mutable TaskIndex m_taskIndex{[this](TaskStatus status) -> const QList<Task> & { return taskListFor(status).value(); }};
    void setTaskLists(QList<Task> todo, QList<Task> inProgress, QList<Task> completed);
    void appendTask(Task task);
    // Removes the task with this id from the list of status (every entry with it).
    void removeTask(TaskStatus status, const QString &taskID);
    // Takes the task with this id out of the list of status and appends task there instead.
    void replaceTaskAtEnd(TaskStatus status, const QString &taskID, Task task);
    // The row of the task with this id in the list of status, if it is there once.
    std::optional<qsizetype> rowOfTask(TaskStatus status, const QString &taskID);
    // Gives the task with this id the dates in its row; false when it is not there once.
    bool setTaskDates(const QString &taskID, const QString &startDate, const QString &endDate);
    Rx<bool> m_taskSaving{false};
    Rx<bool> m_tasksLoading{false};
    Rx<bool> m_tasksLoadFailed{false};

    qint64 m_lastPriorityLevel = 1;
    qint64 m_lastDeliverableAnswer = 1;
    void rememberChoices(const TaskDraft &draft);

    int m_pendingTaskWrites = 0;
    static QCoro::Task<> awaitTaskWrites(std::shared_ptr<ProjectController> self, QCoro::Task<FanOutOutcome> writes);
    // Leaves the fan-out's started writes running under awaitTaskWrite, then
    // rethrows what stopped the fan-out, if anything did.
    static void leaveRunning(const std::shared_ptr<ProjectController> &self, MemberFanOut &fanOut);
    static QCoro::Task<> appendWhenWritten(std::shared_ptr<ProjectController> self, QCoro::Task<> write,
                                           Task task);
    QCoro::Task<> changeStatus(QString taskID, Task task, TaskStatus status, TaskStatus newStatus,
                               std::optional<QList<TaskFile>> requiredDeliverables, QString failureMessage);

public:
    // ----- changes made elsewhere -----

    // Applies a change another desktop made to the signed-in user's tree when it
    // concerns the open project: its document (written; a removal is the
    // caller's to tell, see LiveChanges), one task (changed in place, added
    // at the end of its list, removed, or moved to the end of another list) or one
    // member entry. Applying a change that is shown already changes nothing.
    // Changes arriving while a list loads are applied once it is in.
    void applyChange(const ChangeEvent &event);

private:
    void applyTaskChange(const ChangeEvent &event);
    void applyMemberChange(const ChangeEvent &event);
    void applyHeldChanges();
    QList<ChangeEvent> m_heldTaskChanges;
    QList<ChangeEvent> m_heldMemberChanges;
    int m_memberLoads = 0;

public:
    // ----- deliverables -----

    // Receives the file of each finished upload (its download address and stored
    // name), in the order the uploads finish. The dialog that asked keeps them.
    using DeliverableSink = std::function<void(const TaskFile &file)>;
    // Lets the user pick files and uploads them into "taskDeliverables/"; each finished
    // upload hands its entry to onUploaded. A cancelled pick does nothing.
    QCoro::Task<> addTaskDeliverables(DeliverableSink onUploaded);
    // The uploads of addTaskDeliverables for files already picked: one upload per file
    // name (a later path with the name of an earlier one takes its place), all side by side.
    void uploadTaskDeliverables(QStringList localPaths, DeliverableSink onUploaded);

private:
    static QCoro::Task<> uploadTaskDeliverable(std::shared_ptr<ProjectController> self, QString localPath,
                                               QString fileName, DeliverableSink onUploaded);

public:

    // ----- timeline -----

    // Writes a task's new first and last day ("startDate", "endDate" as date texts,
    // no other key) into every member's copy that holds the task, checking the
    // copies one after another, then shows the dates in the task's row of the lists.
    // Completes once the started writes have run; a failing check, start or write
    // shows the error snack bar, skips the remaining members and reloads the lists.
    QCoro::Task<> updateTaskDateFromGanttChart(QDate end, QDate start, QString taskId);
};

} // namespace velmo

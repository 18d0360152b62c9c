/*
 * Holds the observable state shared by the project screens and the task dialogs. Dialogs write
 * their choices here and read them back when a task is submitted, while the timeline code takes
 * the ids and members from here to find the task documents.
 */
#pragma once

#include "models/asset.h"
#include "models/comment.h"
#include "models/project.h"
#include "models/user.h"
#include "state/controller.h"
#include "state/rx.h"

#include <QCoroTask>
#include <QFileInfo>
#include <QVariantMap>

#include <memory>

namespace velmo {

// Task entries, member entries and deliverable entries are key/value maps read by key.
using Entry = QVariantMap;

// Has to be owned by a shared_ptr: updateTaskDateFromGanttChart() calls shared_from_this(), which
// throws std::bad_weak_ptr otherwise.
class ProjectController : public Controller, public std::enable_shared_from_this<ProjectController> {
    Q_OBJECT
public:
    ProjectController();

    Rx<Project> currentProject;
    Rx<bool> deliverableUploadStarting{false};
    Rx<bool> deliverableUploadFinishing{false};
    Rx<bool> notesSearching{false};
    Rx<bool> taskSaving{false};
    Rx<bool> membersUpdating{false};
    Rx<bool> projectsAtTop{true};
    Rx<QString> projectSearchText{QString()};
    RxList<Project> searchedProjects;
    RxList<QString> projectCategories;
    RxList<Comment> comments;
    RxList<QString> commentFiles; // local file paths
    RxList<Asset> assets;
    RxList<QString> assetCategories;
    Rx<QString> selectedAssetCategory{QString()};
    RxList<User> allUsers;
    // The timeline update reads "uid" from each entry to find that member's copy of a task.
    RxList<Entry> projectMembers;
    RxList<Entry> todoTasks;
    RxList<Entry> inProgressTasks;
    RxList<Entry> completedTasks;
    // Emptied before the add-task dialog opens and again after its task is handed over, so files
    // do not carry over to the next task.
    RxList<Entry> deliverableFiles;
    RxList<Entry> assetFiles;
    RxMap<QString, int> commentFileProgress;
    RxMap<QString, int> assetFileProgress;
    Rx<int> notesFilter{1};
    Rx<int> selectedPriority{1};
    // Passed on as isDeliverableNeededForCompletion when a task is added.
    Rx<int> deliverableAnswer{1};
    Rx<double> uploadProgress{0.0};
    Rx<QString> selectedPhase{QString()};
    Rx<QString> notesSearchText{QString()};
    Rx<QString> selectedPilot{QString()};
    Rx<QString> selectedCopilot{QString()};
    Rx<QString> ownerUid{QString()};
    // Together with departmentId and a member's uid, this forms the path of a task collection.
    Rx<QString> projectId{QString()};
    Rx<QString> departmentId{QString()};

    // ----- projects of a department and opening a project -----

    // ----- tasks -----

    // ----- deliverables -----

    // ----- timeline -----
};

} // namespace velmo

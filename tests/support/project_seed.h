#pragma once

// Puts an open project's data where the project controller reads it (the
// owner's copy in the store) and lets the controller load it with its own
// operations, as the running program does.

#include "controllers/project_controller.h"
#include "models/project.h"
#include "store/document_store.h"
#include "support/run_task.h"
#include "values/paths.h"

#include <QList>
#include <QVariantMap>

namespace velmo::test {

// Replaces the member entries of the controller's open project with these (stored
// under ids that keep the list's order) and loads them with getProjectMembers.
inline void seedMembers(ProjectController &controller, DocumentStore &store, const QList<QVariantMap> &members)
{
    const CollectionPath copy =
        paths::members(controller.ownerUid()(), controller.departmentId()(), controller.projectId()());
    for (const Document &old : runTask(store.list(copy)))
        runTask(store.remove(copy.document(old.id)));
    for (qsizetype i = 0; i < members.size(); ++i)
        runTask(store.replace(copy.document(QStringLiteral("member%1").arg(i, 4, 10, QLatin1Char('0'))), members[i]));
    runTask(controller.getProjectMembers());
}

// Stores the controller's open project document and reads it with getProjectData;
// returns once the loads of the project's lists that it starts have run as well.
inline void seedProject(ProjectController &controller, DocumentStore &store, const Project &project)
{
    runTask(store.replace(paths::project(controller.ownerUid()(), controller.departmentId()(), controller.projectId()()),
                          project.toJson()));
    runTask(controller.getProjectData());
    // The store answers in order: these end after the loads getProjectData started.
    runTask(controller.getProjectMembers());
    runTask(controller.getProjectTasks());
}

// Stores these user documents (under ids that keep the list's order, after
// removing every other user) and loads them with getUsers.
inline void seedUsers(ProjectController &controller, DocumentStore &store, const QList<QVariantMap> &users)
{
    const CollectionPath all = paths::users();
    for (const Document &old : runTask(store.list(all)))
        runTask(store.remove(all.document(old.id)));
    for (qsizetype i = 0; i < users.size(); ++i)
        runTask(store.replace(all.document(QStringLiteral("user%1").arg(i, 4, 10, QLatin1Char('0'))), users[i]));
    runTask(controller.getUsers());
}

} // namespace velmo::test

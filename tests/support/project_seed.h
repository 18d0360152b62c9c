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

namespace detail {

// Removes every document of the collection, then stores these under ids that keep the list's order.
inline void replaceCollection(DocumentStore &store, const CollectionPath &collection, const QString &idPrefix,
                              const QList<QVariantMap> &documents)
{
    for (const Document &old : runTask(store.list(collection)))
        runTask(store.remove(collection.document(old.id)));
    for (qsizetype i = 0; i < documents.size(); ++i) {
        const QString id = idPrefix + QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
        runTask(store.replace(collection.document(id), documents[i]));
    }
}

} // namespace detail

// Replaces the member entries of the controller's open project with these and
// loads them with getProjectMembers.
inline void seedMembers(ProjectController &controller, DocumentStore &store,
                        const QList<QVariantMap> &members)
{
    detail::replaceCollection(
        store, paths::members(controller.ownerUid()(), controller.departmentId()(), controller.projectId()()),
        QStringLiteral("member"), members);
    runTask(controller.getProjectMembers());
}

// Stores the controller's open project document and reads it with getProjectData;
// returns once the loads of the project's lists that it starts have run as well.
inline void seedProject(ProjectController &controller, DocumentStore &store, const Project &project)
{
    const DocumentPath path =
        paths::project(controller.ownerUid()(), controller.departmentId()(), controller.projectId()());
    runTask(store.replace(path, project.toJson()));
    runTask(controller.getProjectData());
    // The store answers in order: these end after the loads getProjectData started.
    runTask(controller.getProjectMembers());
    runTask(controller.getProjectTasks());
}

// Replaces the tasks of the controller's open project with these, stored in this
// order, and loads them into the board's lists with getProjectTasks.
inline void seedTasks(ProjectController &controller, DocumentStore &store, const QList<QVariantMap> &tasks)
{
    detail::replaceCollection(
        store, paths::tasks(controller.ownerUid()(), controller.departmentId()(), controller.projectId()()),
        QStringLiteral("task"), tasks);
    runTask(controller.getProjectTasks());
}

// Replaces every user document with these and loads them with getUsers.
inline void seedUsers(ProjectController &controller, DocumentStore &store, const QList<QVariantMap> &users)
{
    detail::replaceCollection(store, paths::users(), QStringLiteral("user"), users);
    runTask(controller.getUsers());
}

} // namespace velmo::test

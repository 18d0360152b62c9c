/*
 * Creates projects, searches the profile's project list, reads the users and opens a project with
 * its lists. Opening runs from updateProject, which sets the three ids, to getProjectData, which
 * reads the document, announces it and starts the member and task loads. The project and member
 * reads copy the ids before waiting and compare them afterwards, so a late answer for a project no
 * longer open is discarded. Searching works on the projects the ProfileController already holds
 * and reads nothing from the store.
 */
#include "controllers/project_controller.h"

#include "controllers/profile_controller.h"
#include "controllers/title_search.h"
#include "services/navigation.h"
#include "services/snack_bars.h"
#include "state/platform.h"
#include "state/service_locator.h"
#include "values/paths.h"

#include <exception>

namespace velmo {

using namespace Qt::StringLiterals;

// Runs as a chain of separate writes: add the document, write its id into it, then store the
// creator as a member. Nothing is rolled back, so when a later write fails the error is shown
// although the project exists, is listed in the profile and onCreated has run.
QCoro::Task<> ProjectController::newProject(QString departmentId, QString category, QDateTime createdAt,
                                            QString description, QString name, QString uid,
                                            std::function<void()> onCreated)
{
    auto self = shared_from_this();
    auto profile = find<ProfileController>();
    Project record;
    // Empty for now, because the id is known only once store->add returns.
    record.projectId = QString();
    record.title = name;
    record.subtitle = description;
    record.lead = QString();
    record.leadID = QString();
    record.copilot = QString();
    record.copilotID = QString();
    record.category = category;
    record.lastOpened = createdAt;
    try {
        auto store = platform().store;
        const QString id = co_await store->add(paths::projects(uid, departmentId), record.toJson());
        record.projectId = id;
        // The record must carry its id by now, since the profile's applyChange looks projects up
        // by it. Without a profile controller the project is still stored, just not listed here.
        if (profile) {
            profile->addCreatedProject(record);
        }
        // The default is an empty function, and calling that would throw and end the chain before
        // the id is written.
        if (onCreated)
            onCreated();
        const QVariantMap idKey{{u"projectId"_s, id}};
        co_await store->update(paths::project(uid, departmentId, id), idKey);

        // The creator is the first member; the user document may not have been read yet,
        // and then the signed-in uid names the member.
        const User creator = profile ? profile->currentUser()() : User();
        const QString memberUid = creator.uid.value_or(QString()).isEmpty() ? uid : *creator.uid;
        // A creator without a name still gets the "username" key, with a null value.
        const QVariantMap member{{u"uid"_s, memberUid},
                                 {u"username"_s, creator.name ? QVariant(*creator.name) : QVariant()}};
        co_await store->replace(paths::members(uid, departmentId, id).document(memberUid), member);
        showSuccessSnackBar(u"Project created successfully"_s);
    } catch (const std::exception &) {
        showErrorSnackBar(kSomethingWentWrong);
    }
}

void ProjectController::searchProjects(QString text)
{
    m_projectSearchText = text.isEmpty() ? QString() : std::move(text);
    // With an empty text the categories keep the result of the last search.
    if (!m_projectSearchText().isEmpty())
        getSearchedProjectsCategories();
    notifyObservers();
}

// Three matching projects with categories A, B, A give A, B. A match without a category
// contributes an empty text, and getSearchedProjects finds it again under that same empty text.
// Without a profile controller the result is an empty list.
void ProjectController::getSearchedProjectsCategories()
{
    QList<QString> categories;
    if (auto profile = find<ProfileController>()) {
        const QString needle = m_projectSearchText().toLower();
        for (const Project &p : profile->departmentProjects()()) {
            const QString category = p.category.value_or(QString());
            if (titleMatches(p.title, needle) && !categories.contains(category))
                categories.append(category);
        }
    }
    m_projectCategories.set(std::move(categories));
}

void ProjectController::getSearchedProjects(QString category)
{
    QList<Project> found;
    if (auto profile = find<ProfileController>()) {
        // The same needle and title test as in getSearchedProjectsCategories, so a category listed
        // there yields at least one project here as long as the text and the projects have not
        // changed.
        const QString needle = m_projectSearchText().toLower();
        for (const Project &p : profile->departmentProjects()()) {
            if (p.category.value_or(QString()) == category && titleMatches(p.title, needle))
                found.append(p);
        }
    }
    m_searchedProjects.set(std::move(found));
}

// Clears first, so the list is empty during the read and stays empty if it fails. The failure is
// caught inside refreshUsers and does not reach the caller.
QCoro::Task<> ProjectController::getUsers()
{
    auto self = shared_from_this();
    m_allUsers.clear();
    auto reading = refreshUsers();
    co_await std::move(reading);
}

QCoro::Task<> ProjectController::refreshUsers()
{
    auto self = shared_from_this();
    try {
        auto store = platform().store;
        const DocumentList docs = co_await store->list(paths::users());
        // Filled apart from the shown list and swapped in whole, so observers do not see a
        // half-read list.
        QList<User> users;
        users.reserve(docs.size());
        for (const Document &doc : docs)
            users.append(User::fromDoc(doc));
        m_allUsers.set(std::move(users));
    } catch (const std::exception &) {
        // Reported nowhere: the list keeps what it held.
    }
}

QCoro::Task<> ProjectController::updateProjectLastOpenedParameter(QString departmentId, QDateTime time,
                                                                  QString projectId, QString uid)
{
    auto self = shared_from_this();
    try {
        auto store = platform().store;
        const QVariantMap lastOpened{{u"lastOpened"_s, time}};
        co_await store->update(paths::project(uid, departmentId, projectId), lastOpened);
    } catch (const std::exception &) {
        co_return; // Reported nowhere; the dashboard is not opened.
    }
    const QVariantMap args{{u"projectId"_s, projectId}, {u"departmentId"_s, departmentId}};
    // The write has succeeded by now. Without a navigation object the new time stays stored and no
    // screen opens.
    if (Navigation *screens = navigation())
        screens->push(routes::dashboard, args);
}

void ProjectController::pointAt(QString departmentId, QString projectId, QString ownerUid)
{
    m_projectId = std::move(projectId);
    m_ownerUid = std::move(ownerUid);
    m_departmentId = std::move(departmentId);
}

// The ids must be set before the load, which copies them as its first step. The load is not
// awaited: this returns before the project is read, and projectOpened or projectOpenFailed reports
// the outcome unless another project was opened meanwhile.
void ProjectController::updateProject(QString departmentId, QString projectId, QString ownerUid)
{
    pointAt(std::move(departmentId), std::move(projectId), std::move(ownerUid));
    getProjectData();
}

QCoro::Task<> ProjectController::getProjectData()
{
    auto self = shared_from_this();
    // Copies, not references: the members may point at another project by the time the read
    // returns.
    const QString owner = m_ownerUid();
    const QString department = m_departmentId();
    const QString project = m_projectId();
    try {
        auto store = platform().store;
        const Document doc = co_await store->read(paths::project(owner, department, project));
        // Another project was opened meanwhile: its own read fills currentProject.
        if (owner != m_ownerUid() || department != m_departmentId() || project != m_projectId())
            co_return;
        // A missing document is treated like a failed read: currentProject keeps its former value
        // and no list load starts.
        if (!doc.exists) {
            Q_EMIT projectOpenFailed();
            co_return;
        }
        m_currentProject = Project::fromSnap(doc);
        projectRead = true;
    } catch (const std::exception &) {
        // currentProject keeps its former value; the screen waiting for it is told.
        if (owner == m_ownerUid() && department == m_departmentId() && project == m_projectId())
            Q_EMIT projectOpenFailed();
        co_return;
    }
    Q_EMIT projectOpened();
    // The lists of the project load side by side; each fills its own list.
    getProjectMembers();
    getProjectTasks();
    notifyObservers();
}

// Changes that arrive during the read are queued by applyChange, because setting the finished list
// would overwrite them.
QCoro::Task<> ProjectController::getProjectMembers()
{
    auto self = shared_from_this();
    const QString owner = m_ownerUid();
    const QString department = m_departmentId();
    const QString project = m_projectId();
    m_projectMembers.clear();
    // A counter and not a flag, since loads can overlap. Two running loads make it 2; the first to
    // finish lowers it to 1 and member changes stay queued until the second brings it to 0. It has
    // to go up before the wait begins, and each way out lowers it once.
    ++m_memberLoads;
    try {
        auto store = platform().store;
        const DocumentList docs = co_await store->list(paths::members(owner, department, project));
        if (owner != m_ownerUid() || department != m_departmentId() || project != m_projectId()) {
            --m_memberLoads;
            co_return;
        }
        QList<Entry> members;
        members.reserve(docs.size());
        for (const Document &doc : docs)
            members.append(doc.data);
        m_projectMembers.set(std::move(members));
    } catch (const std::exception &) {
        // Reported nowhere: the list stays empty.
    }
    --m_memberLoads;
    // Must follow the decrement, because the queue is replayed only at 0. It runs after a failed
    // read too, and then the queued changes apply to the empty list.
    applyHeldChanges();
}

} // namespace velmo

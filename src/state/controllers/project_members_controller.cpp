#include "controllers/project_members_controller.h"

#include "controllers/paced_writes.h"
#include "controllers/project_controller.h"
#include "models/member_copy.h"
#include "services/snack_bars.h"
#include "state/platform.h"
#include "state/service_locator.h"
#include "values/paths.h"
#include "values/platform_error.h"

#include <QSet>

#include <algorithm>
#include <exception>
#include <utility>

namespace velmo {

using namespace Qt::StringLiterals;

namespace {

QString uidOf(const ProjectMember &member)
{
    return member.uid.value_or(QString());
}

// The sub-collections of one member's copy, in the order they are cleared.
QList<CollectionPath> copyCollections(const QString &uid, const QString &department, const QString &project)
{
    return {paths::assets(uid, department, project), paths::comments(uid, department, project),
            paths::members(uid, department, project), paths::tasks(uid, department, project)};
}

// What a new member's copy is made from: the signed-in user's stored copy. (The
// lists in memory may still be loading; a copy made from them could miss items.)
struct StoredCopy {
    DocumentList assets;
    DocumentList comments;
    DocumentList tasks;
};

QCoro::Task<StoredCopy> readStoredCopy(std::shared_ptr<DocumentStore> store, QString owner, QString department,
                                       QString project)
{
    // The three listings run side by side.
    QCoro::Task<DocumentList> assets = store->list(paths::assets(owner, department, project));
    QCoro::Task<DocumentList> comments = store->list(paths::comments(owner, department, project));
    QCoro::Task<DocumentList> tasks = store->list(paths::tasks(owner, department, project));
    StoredCopy copy;
    copy.assets = co_await std::move(assets);
    copy.comments = co_await std::move(comments);
    copy.tasks = co_await std::move(tasks);
    co_return copy;
}

// A new member's whole copy of the project, in order: the project document, the
// member entries, assets, notes (each under an id of its own) and tasks (under
// their own ids). Built a batch at a time, so that the thread that builds it is
// never held for long.
class NewMemberCopy {
public:
    NewMemberCopy(const StoredCopy &source, const QVariantMap &projectDocument, const QList<ProjectMember> &members,
                  const QString &uid, const QString &department, const QString &project)
        : m_source(source), m_projectDocument(projectDocument), m_members(members),
          m_project(paths::project(uid, department, project)), m_memberEntries(paths::members(uid, department, project)),
          m_assets(paths::assets(uid, department, project)), m_comments(paths::comments(uid, department, project)),
          m_tasks(paths::tasks(uid, department, project))
    {
    }

    qsizetype size() const
    {
        return 1 + m_members.size() + m_source.assets.size() + m_source.comments.size() + m_source.tasks.size();
    }

    // The documents [from, from + count) of the copy.
    QList<std::pair<DocumentPath, QVariantMap>> batch(DocumentStore &store, qsizetype from, qsizetype count) const
    {
        QList<std::pair<DocumentPath, QVariantMap>> out;
        const qsizetype end = std::min(size(), from + count);
        out.reserve(std::max<qsizetype>(0, end - from));
        for (qsizetype at = from; at < end; ++at)
            out.append(entry(store, at));
        return out;
    }

private:
    std::pair<DocumentPath, QVariantMap> entry(DocumentStore &store, qsizetype at) const
    {
        if (at == 0)
            return {m_project, m_projectDocument};
        at -= 1;
        if (at < m_members.size()) {
            const ProjectMember &member = m_members.at(at);
            return {m_memberEntries.document(uidOf(member)), membercopy::memberEntry(member)};
        }
        at -= m_members.size();
        if (at < m_source.assets.size()) {
            const Document &asset = m_source.assets.at(at);
            return {m_assets.document(asset.id), membercopy::asset(asset.data)};
        }
        at -= m_source.assets.size();
        if (at < m_source.comments.size())
            return {m_comments.document(store.newId(m_comments)), membercopy::note(m_source.comments.at(at).data)};
        at -= m_source.comments.size();
        const Document &task = m_source.tasks.at(at);
        return {m_tasks.document(task.id), membercopy::task(task.data)};
    }

    const StoredCopy &m_source;
    const QVariantMap &m_projectDocument;
    const QList<ProjectMember> &m_members;
    const DocumentPath m_project;
    const CollectionPath m_memberEntries;
    const CollectionPath m_assets;
    const CollectionPath m_comments;
    const CollectionPath m_tasks;
};

// Documents of a new member's copy handed to the store in one call.
constexpr qsizetype kCopyBatch = 256;

// The member entries of a new member's copy with the signed-in user's own first:
// once a copy lists anyone, the server lets a member write into it only when it
// lists them, so the entry that gives the builder the right comes with the first.
QList<ProjectMember> builderFirst(QList<ProjectMember> members, const QString &self)
{
    std::stable_partition(members.begin(), members.end(), [&self](const ProjectMember &m) { return uidOf(m) == self; });
    return members;
}

// Starts the writes of a remaining member's copy: the pilot keys on its project
// document, entries for the new members, none for the removed ones.
QCoro::Task<> updateRemainingCopy(PacedWrites &writes, DocumentStore &store, QString uid, DocumentPath copy,
                                  MemberChanges changes, QSet<QString> knownUids)
{
    const CollectionPath members = copy.collection(u"members"_s);
    co_await writes.ready();
    writes.add(uid, store.update(copy, membercopy::pilotUpdate(changes.pilots)));
    for (const ProjectMember &other : std::as_const(changes.newMembers)) {
        if (knownUids.contains(uidOf(other)))
            continue;
        co_await writes.ready();
        writes.add(uid, store.replace(members.document(uidOf(other)), membercopy::memberEntry(other)));
    }
    for (const ProjectMember &gone : std::as_const(changes.removed)) {
        co_await writes.ready();
        writes.add(uid, store.remove(members.document(uidOf(gone))));
    }
}

} // namespace

ProjectMembersController::ProjectMembersController() = default;

QCoro::Task<> ProjectMembersController::manageProjectMembers(QList<ProjectMember> newMembers,
                                                             QList<ProjectMember> removed, ProjectPilots pilots)
{
    auto self = shared_from_this();
    auto projects = find<ProjectController>();
    if (!projects || m_membersUpdating())
        co_return;
    const QString owner = projects->ownerUid()();
    const QString department = projects->departmentId()();
    const QString project = projects->projectId()();
    const Project current = projects->currentProject()();
    const MemberChanges changes{newMembers, removed, pilots};
    m_membersUpdating = true;

    bool succeeded = false;
    try {
        std::shared_ptr<DocumentStore> store = platform().store;

        // Who holds a copy already.
        const DocumentList known = co_await store->list(paths::members(owner, department, project));
        QSet<QString> knownUids;
        for (const Document &doc : known)
            knownUids.insert(doc.id);
        const bool anyNew = std::any_of(newMembers.cbegin(), newMembers.cend(), [&knownUids](const ProjectMember &m) {
            return !knownUids.contains(uidOf(m));
        });
        StoredCopy source;
        if (anyNew)
            source = co_await readStoredCopy(store, owner, department, project);

        // The signed-in user's own copy first, and stored before any new member's
        // copy is built: the server lets a member build the copy of someone their
        // own copy lists.
        PacedWrites own;
        co_await updateRemainingCopy(own, *store, owner, paths::project(owner, department, project), changes, knownUids);
        const FanOutOutcome ownOutcome = co_await own.finish();
        if (!ownOutcome.succeeded())
            throw PlatformError(PlatformError::Kind::Internal, ownOutcome.firstError);

        PacedWrites writes;
        // Removed members: the project document goes now; the rest of the copy is
        // cleared while this goes on.
        for (const ProjectMember &gone : std::as_const(removed)) {
            const QString uid = uidOf(gone);
            co_await writes.ready();
            writes.add(uid, store->remove(paths::project(uid, department, project)));
            clearCopy(self, uid, department, project, owner);
        }

        const QVariantMap projectDocument = membercopy::projectDocument(current, project, pilots);
        const QList<ProjectMember> entries = builderFirst(newMembers, owner);
        for (const ProjectMember &member : std::as_const(newMembers)) {
            const QString uid = uidOf(member);
            if (uid == owner)
                continue;
            if (knownUids.contains(uid)) {
                // A remaining member: new pilots, new member entries, removed ones gone.
                co_await updateRemainingCopy(writes, *store, uid, paths::project(uid, department, project), changes,
                                             knownUids);
                continue;
            }
            // A new member: a whole copy of the project.
            const NewMemberCopy copy(source, projectDocument, entries, uid, department, project);
            for (qsizetype at = 0; at < copy.size(); at += kCopyBatch) {
                co_await writes.ready();
                writes.add(uid, store->replaceAll(copy.batch(*store, at, kCopyBatch)));
            }
        }
        const FanOutOutcome outcome = co_await writes.finish();
        succeeded = outcome.succeeded();
    } catch (const std::exception &) {
        succeeded = false;
    }

    // The screens show what is stored, whatever happened.
    projects->getProjectData();
    m_membersUpdating = false;
    if (succeeded)
        showSuccessSnackBar(u"Members updated successfully"_s);
    else
        showErrorSnackBar(kSomethingWentWrong);
    Q_EMIT membersUpdated(succeeded);
}

QCoro::Task<> ProjectMembersController::clearCopy(std::shared_ptr<ProjectMembersController> self, QString uid,
                                                  QString department, QString project, QString builder)
{
    ++self->m_pendingRemovals;
    try {
        std::shared_ptr<DocumentStore> store = platform().store;
        const DocumentPath ownEntry = paths::members(uid, department, project).document(builder);
        QList<DocumentPath> documents;
        for (const CollectionPath &collection : copyCollections(uid, department, project)) {
            const DocumentList docs = co_await store->list(collection);
            for (const Document &doc : docs) {
                if (collection.document(doc.id).toString() != ownEntry.toString())
                    documents.append(collection.document(doc.id));
            }
        }
        PacedWrites deletions;
        for (const DocumentPath &path : std::as_const(documents)) {
            co_await deletions.ready();
            deletions.add(QString(), store->remove(path));
        }
        co_await deletions.finish();
        // Last, once everything else is gone: the copy stops listing the
        // signed-in user, and with that their right to clear it.
        co_await store->remove(ownEntry);
    } catch (const std::exception &) {
        // Not reported: the member has left the project already.
    }
    if (--self->m_pendingRemovals == 0)
        Q_EMIT self->removalsSettled();
}

} // namespace velmo

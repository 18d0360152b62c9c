#pragma once

#include "models/members_draft.h"
#include "models/project_member.h"
#include "state/controller.h"
#include "state/rx.h"
#include "values/paths.h"

#include <QCoroTask>
#include <QList>

#include <memory>

namespace velmo {

// The members of the open project: adding members (each gets a full copy of
// the project in their own tree), removing members (their copy is deleted), and
// choosing the pilot and the co-pilot. It learns the open project from
// ProjectController and hands the reload back to it.
class ProjectMembersController : public Controller, public std::enable_shared_from_this<ProjectMembersController> {
    Q_OBJECT
public:
    ProjectMembersController();

    // True while manageProjectMembers runs.
    const Rx<bool> &membersUpdating() const { return m_membersUpdating; }
    // Deletions of removed members' documents still running; manageProjectMembers
    // does not wait for them.
    int pendingRemovals() const { return m_pendingRemovals; }

    // Brings the stored copies in line with the new member list:
    //  1. each removed member's copy is deleted: its project document, and every
    //     document of its assets, comments, members and tasks (listed whole; the
    //     deletion of the listed documents is left running);
    //  2. a remaining member's project document gets the four pilot keys, its
    //     member entries gain the new members and lose the removed ones;
    //  3. a new member gets the project document (nine keys), one member entry per
    //     member, and the assets, notes and tasks of the signed-in user's stored
    //     copy (assets and tasks under their own ids, notes under new ids).
    // Then the project is reloaded through ProjectController and the outcome shown:
    // "Members updated successfully", or the usual failure text. Writes already
    // made stay made.
    QCoro::Task<> manageProjectMembers(QList<ProjectMember> newMembers, QList<ProjectMember> removed,
                                       ProjectPilots pilots);

Q_SIGNALS:
    // manageProjectMembers has ended, with or without success.
    void membersUpdated(bool succeeded);
    // pendingRemovals() went back to 0.
    void removalsSettled();

private:
    // Lists the collection and leaves the deletion of its documents running.
    static QCoro::Task<> listAndClear(std::shared_ptr<ProjectMembersController> self, CollectionPath collection);
    static QCoro::Task<> clearDocuments(std::shared_ptr<ProjectMembersController> self,
                                        QList<DocumentPath> documents);

    Rx<bool> m_membersUpdating{false};
    int m_pendingRemovals = 0;
};

} // namespace velmo

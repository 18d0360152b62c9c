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

    // Brings the stored copies in line with the new member list. The team server
    // decides membership by the copy written to (a member writes into copies that
    // list them, and builds the copy of a new member their own copy lists), so
    // the order matters:
    //  1. the signed-in user's own copy first, stored before anything else: its
    //     project document gets the four pilot keys, its member entries gain the
    //     new members and lose the removed ones;
    //  2. each removed member's copy is deleted: its project document, and every
    //     document of its assets, comments, members and tasks (listed whole; the
    //     deletion is left running), the entry naming the signed-in user last;
    //  3. every other remaining member's copy changes as in 1;
    //  4. a new member gets the project document (nine keys), one member entry per
    //     member (the signed-in user's first), and the assets, notes and tasks of
    //     the signed-in user's stored copy (assets and tasks under their own ids,
    //     notes under new ids).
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
    // Deletes a removed member's copy but its project document: lists every
    // sub-collection, deletes what they hold, and the member entry of builder
    // (the signed-in user) once everything else is gone.
    static QCoro::Task<> clearCopy(std::shared_ptr<ProjectMembersController> self, QString uid, QString department,
                                   QString project, QString builder);

    Rx<bool> m_membersUpdating{false};
    int m_pendingRemovals = 0;
};

} // namespace velmo

#pragma once

#include "models/project.h"
#include "models/project_member.h"
#include "models/user.h"

#include <QList>
#include <QString>
#include <QVariantMap>

namespace velmo {

// The pilot and co-pilot of a project by name and uid; "" where none is chosen.
struct ProjectPilots {
    QString lead;
    QString leadID;
    QString copilot;
    QString copilotID;

    static ProjectPilots of(const Project &project);
    bool operator==(const ProjectPilots &) const = default;
};

// What pressing "Done" asks of the members operation.
struct MemberChanges {
    // Everyone who is a member afterwards, each uid once.
    QList<ProjectMember> newMembers;
    // Former members who are not members afterwards.
    QList<ProjectMember> removed;
    ProjectPilots pilots;
};

ProjectMember projectMember(const QString &uid, const QString &username);

// A tick appends (uid, username); an untick removes every entry whose uid and
// username both equal the given ones.
void onUserSelected(QList<ProjectMember> &selection, bool ticked, const QString &uid, const QString &username);

// True when the list holds exactly one member entry and its "uid" is uid.
bool containsOnlyOneItem(const QList<QVariantMap> &members, const QString &uid);

// The arithmetic of "Done": the selection, then the pilot and the co-pilot (when
// their uids are known), then the signed-in user; a later entry with the uid of
// an earlier one replaces it and moves to the end. Removed: the former members
// whose uid is nowhere in that list, so the pilot, the co-pilot and the signed-in
// user are never removed.
MemberChanges memberChanges(const QList<ProjectMember> &selection, const QList<ProjectMember> &former,
                            const ProjectPilots &pilots, const ProjectMember &self);

// The members popup's working state from opening to "Done": who is ticked, who
// was a member at opening, and the pilot and co-pilot chosen so far. Nothing
// here is stored or shown elsewhere until "Done".
class MembersDraft {
public:
    MembersDraft() = default;
    // One entry per member entry, in list order, both for the selection and the
    // former members; the pilots as the project holds them.
    static MembersDraft open(const QList<QVariantMap> &projectMembers, const Project &project);

    const QList<ProjectMember> &selection() const { return m_selection; }
    const QList<ProjectMember> &former() const { return m_former; }
    const ProjectPilots &pilots() const { return m_pilots; }

    // A name chosen in the user picker; the uid follows from resolvePilotIds.
    void choosePilot(const QString &name);
    void chooseCopilot(const QString &name);
    // Gives the pilot and the co-pilot the uid of the user bearing their name (the
    // last such user in list order). A pilot without a name keeps its uid.
    void resolvePilotIds(const QList<User> &allUsers);
    // The users that get a tick row, in list order: everyone but the pilot, the
    // co-pilot (by name) and the signed-in user.
    QList<User> tickRows(const QList<User> &allUsers, const QString &selfUid) const;
    bool isTicked(const QString &uid) const;
    void tick(bool ticked, const QString &uid, const QString &username);
    MemberChanges done(const ProjectMember &self) const;

private:
    QList<ProjectMember> m_selection;
    QList<ProjectMember> m_former;
    ProjectPilots m_pilots;
};

} // namespace velmo

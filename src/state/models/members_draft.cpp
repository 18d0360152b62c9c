/*
 * Holds the choices made in the members popup and works out the resulting changes. open() fills
 * the selection and the former members from the same entries; ticks then change only the
 * selection, and done() compares the two. Pilots are chosen by name, so resolvePilotIds() has to
 * run after a choice and before done(), which works with uids.
 */
#include "models/members_draft.h"

#include "models/field_reader.h"

namespace velmo {

namespace {

QString uidOf(const ProjectMember &member)
{
    return member.uid.value_or(QString());
}

// A user's name as the pickers compare it.
QString nameOf(const User &user)
{
    return user.name.value_or(QString());
}

} // namespace

ProjectPilots ProjectPilots::of(const Project &project)
{
    return {project.lead.value_or(QString()), project.leadID.value_or(QString()), project.copilot.value_or(QString()),
            project.copilotID.value_or(QString())};
}

ProjectMember projectMember(const QString &uid, const QString &username)
{
    ProjectMember member;
    member.uid = uid;
    member.username = username;
    return member;
}

void onUserSelected(QList<ProjectMember> &selection, bool ticked, const QString &uid, const QString &username)
{
    if (ticked) {
        // No check for an entry already present: ticking twice adds two, and memberChanges() later
        // reduces them to one.
        selection.append(projectMember(uid, username));
        return;
    }
    selection.removeIf([&](const ProjectMember &m) {
        return uidOf(m) == uid && m.username.value_or(QString()) == username;
    });
}

bool containsOnlyOneItem(const QList<QVariantMap> &members, const QString &uid)
{
    return members.size() == 1 && fields::textOr(members.constFirst(), QStringLiteral("uid")) == uid;
}

MemberChanges memberChanges(const QList<ProjectMember> &selection, const QList<ProjectMember> &former,
                            const ProjectPilots &pilots, const ProjectMember &self)
{
    QList<ProjectMember> wanted = selection;
    // A pilot known by name only is not added, as an entry without a uid could not be matched.
    if (!pilots.leadID.isEmpty())
        wanted.append(projectMember(pilots.leadID, pilots.lead));
    if (!pilots.copilotID.isEmpty())
        wanted.append(projectMember(pilots.copilotID, pilots.copilot));
    wanted.append(self);

    MemberChanges changes;
    changes.pilots = pilots;
    for (const ProjectMember &entry : std::as_const(wanted)) {
        const QString uid = uidOf(entry);
        // Removing before appending lets the later entry win. With "a" and "b" selected, "a" as
        // pilot and "c" signed in, wanted is a, b, a, c and the result is b, a, c.
        changes.newMembers.removeIf([&uid](const ProjectMember &m) { return uidOf(m) == uid; });
        changes.newMembers.append(entry);
    }
    for (const ProjectMember &entry : former) {
        const QString uid = uidOf(entry);
        // Only the uid is compared, so a member whose username has changed still stays.
        const bool stays = std::any_of(wanted.cbegin(), wanted.cend(),
                                       [&uid](const ProjectMember &m) { return uidOf(m) == uid; });
        if (!stays)
            changes.removed.append(entry);
    }
    return changes;
}

MembersDraft MembersDraft::open(const QList<QVariantMap> &projectMembers, const Project &project)
{
    MembersDraft draft;
    for (const QVariantMap &entry : projectMembers) {
        const ProjectMember member = projectMember(fields::textOr(entry, QStringLiteral("uid")),
                                                   fields::textOr(entry, QStringLiteral("username")));
        draft.m_selection.append(member);
        draft.m_former.append(member);
    }
    draft.m_pilots = ProjectPilots::of(project);
    return draft;
}

void MembersDraft::choosePilot(const QString &name)
{
    // Only the name changes; leadID keeps its earlier value until resolvePilotIds() runs.
    m_pilots.lead = name;
}

void MembersDraft::chooseCopilot(const QString &name)
{
    m_pilots.copilot = name;
}

void MembersDraft::resolvePilotIds(const QList<User> &allUsers)
{
    for (const User &user : allUsers) {
        const QString name = nameOf(user);
        // Without this skip a user with no name would match an unchosen pilot, whose name is also
        // "", and hand it a uid.
        if (name.isEmpty())
            continue;
        if (name == m_pilots.lead)
            m_pilots.leadID = user.uid.value_or(QString());
        // Not an "else": one user may hold both roles.
        if (name == m_pilots.copilot)
            m_pilots.copilotID = user.uid.value_or(QString());
    }
}

QList<User> MembersDraft::tickRows(const QList<User> &allUsers, const QString &selfUid) const
{
    QList<User> rows;
    for (const User &user : allUsers) {
        const QString name = nameOf(user);
        // The empty check keeps nameless users in the rows while no pilot or co-pilot is chosen.
        const bool isPilot = !name.isEmpty() && (name == m_pilots.lead || name == m_pilots.copilot);
        if (isPilot || user.uid.value_or(QString()) == selfUid)
            continue;
        rows.append(user);
    }
    return rows;
}

bool MembersDraft::isTicked(const QString &uid) const
{
    // The uid alone decides here, whereas unticking needs the username to match as well.
    return std::any_of(m_selection.cbegin(), m_selection.cend(),
                       [&uid](const ProjectMember &m) { return uidOf(m) == uid; });
}

void MembersDraft::tick(bool ticked, const QString &uid, const QString &username)
{
    onUserSelected(m_selection, ticked, uid, username);
}

MemberChanges MembersDraft::done(const ProjectMember &self) const
{
    return memberChanges(m_selection, m_former, m_pilots, self);
}

} // namespace velmo

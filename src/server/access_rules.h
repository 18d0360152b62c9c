#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <tuple>

namespace velmo::server {

// Who may touch which part of the document tree. Every caller is a signed-in
// account (the request was refused before otherwise).
//
// - A user reads and writes everything in their own tree (users/{caller}/...).
// - Every user document (users/{uid}) and the "users" collection are readable
//   by every signed-in user: the member pickers list them.
// - A project copy is users/{u}/departments/{d}/projects/{p} with everything
//   below it; its "members" sub-collection lists every member of the project
//   (members/{uid}), its holder included. Membership is decided by the copy
//   being written to, never by anything in the caller's own tree:
//     * Member: the copy lists the caller. The caller creates, updates and
//       deletes anything in it (the fan-out of a member's changes), asks
//       whether a document exists there (never reads it), and lists the ids of
//       a sub-collection (to clear the copy of a member they remove).
//     * NewCopy: the copy lists nobody (it does not exist yet, or it is being
//       built), its holder is an account, and the caller's own copy of the same
//       project exists and lists both the caller and the holder: the caller
//       builds a new member's copy. Nothing is listed this way.
//     * None: everything else. A removed member is no longer listed, and stays
//       out whatever they write into their own tree.
// - Nothing else of another user's tree is readable or writable, nor anything
//   outside "users".
//
// Refusals throw ApiError(403).
namespace access {

// One user's copy of one project.
struct ProjectCopy {
    QString holder;
    QString department;
    QString project;

    // users/{holder}/departments/{department}/projects/{project}
    QString path() const;
    // The same project's copy held by another user.
    ProjectCopy heldBy(const QString &uid) const { return {uid, department, project}; }
    bool operator==(const ProjectCopy &) const = default;
    bool operator<(const ProjectCopy &other) const
    {
        return std::tie(holder, department, project) < std::tie(other.holder, other.department, other.project);
    }
};

// The copy a document or collection path lies in, when it lies in one.
std::optional<ProjectCopy> copyOf(const QStringList &segments);

enum class CopyRight { None, Member, NewCopy };
// What the caller may do in another user's copy (see above).
using RightIn = std::function<CopyRight(const ProjectCopy &copy)>;

void checkRead(const QString &caller, const QStringList &documentSegments);
void checkWrite(const QString &caller, const QStringList &documentSegments, const RightIn &rightIn);
// Whether the document exists: who may read it, or write it.
void checkExists(const QString &caller, const QStringList &documentSegments, const RightIn &rightIn);
void checkList(const QString &caller, const QStringList &collectionSegments);

// What a listing shows the caller.
enum class Listing {
    Documents, // the documents: the caller may read the collection (checkList)
    IdsOnly,   // only their ids: see checkListing
};
// Like checkList, and also lets a member list a sub-collection of another copy
// that lists them (tasks, notes, members, ...), ids only: the documents the
// caller may delete there (removing a member clears their copy), never what
// they hold.
Listing checkListing(const QString &caller, const QStringList &collectionSegments, const RightIn &rightIn);

} // namespace access

} // namespace velmo::server

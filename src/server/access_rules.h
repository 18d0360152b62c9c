#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace velmo::server {

class PgConnection;

// Who may touch which part of the document tree. Every caller is a signed-in
// account (the request was refused before otherwise).
//
// - A user reads and writes everything in their own tree (users/{caller}/...).
// - Every user document (users/{uid}) and the "users" collection are readable
//   by every signed-in user: the member pickers list them.
// - A user creates, updates and deletes inside another user's copy of project p
//   (users/{u}/departments/{d}/projects/{p} and below) only while holding a copy
//   of p themselves (users/{caller}/departments/{d}/projects/{p} exists): the
//   fan-out of a member's changes. With the same right a member may ask whether
//   a document exists there (the fan-out checks each copy before it writes;
//   an update answers as much), never read it. A removed member's copy is gone,
//   and with it the right.
// - Nothing else of another user's tree is readable or writable, nor anything
//   outside "users".
//
// Refusals throw ApiError(403).
namespace access {

// Whether the caller holds a copy of project projectId under departmentId.
using HoldsCopy = std::function<bool(const QString &departmentId, const QString &projectId)>;

void checkRead(const QString &caller, const QStringList &documentSegments);
void checkWrite(const QString &caller, const QStringList &documentSegments, const HoldsCopy &holdsCopy);
// Whether the document exists: who may read it, or write it.
void checkExists(const QString &caller, const QStringList &documentSegments, const HoldsCopy &holdsCopy);
void checkList(const QString &caller, const QStringList &collectionSegments);

// What a listing shows the caller.
enum class Listing {
    Documents, // the documents: the caller may read the collection (checkList)
    IdsOnly,   // only their ids: see checkListing
};
// Like checkList, and also lets a member list a sub-collection of another
// member's copy of a project the caller holds (tasks, notes, ...), ids only:
// the documents the caller may delete there (removing a member clears their
// copy), never what they hold.
Listing checkListing(const QString &caller, const QStringList &collectionSegments, const HoldsCopy &holdsCopy);

// Looks it up: users/{caller}/departments/{departmentId}/projects/{projectId} exists.
bool holdsCopy(PgConnection &db, const QString &caller, const QString &departmentId, const QString &projectId);

} // namespace access

} // namespace velmo::server

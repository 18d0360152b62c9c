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
//   fan-out of a member's changes. A removed member's copy is gone, and with
//   it the right.
// - Nothing else of another user's tree is readable or writable, nor anything
//   outside "users".
//
// Refusals throw ApiError(403).
namespace access {

// Whether the caller holds a copy of project projectId under departmentId.
using HoldsCopy = std::function<bool(const QString &departmentId, const QString &projectId)>;

void checkRead(const QString &caller, const QStringList &documentSegments);
void checkWrite(const QString &caller, const QStringList &documentSegments, const HoldsCopy &holdsCopy);
void checkList(const QString &caller, const QStringList &collectionSegments);

// Looks it up: users/{caller}/departments/{departmentId}/projects/{projectId} exists.
bool holdsCopy(PgConnection &db, const QString &caller, const QString &departmentId, const QString &projectId);

} // namespace access

} // namespace velmo::server

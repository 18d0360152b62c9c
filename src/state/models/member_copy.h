#pragma once

#include "models/members_draft.h"
#include "models/project.h"
#include "models/project_member.h"

#include <QStringList>
#include <QVariantMap>

namespace velmo {

// The documents a member's copy of a project is made of, with exactly the keys
// every copy holds. A key missing from the source is written as null, as the
// records write an empty field.
namespace membercopy {

// The keys of each copied document, in their stored order.
const QStringList &projectKeys();
const QStringList &assetKeys();
const QStringList &noteKeys();
const QStringList &taskKeys();
const QStringList &pilotKeys();

// A new member's project document: the project's nine keys, with the given
// project id and pilots.
QVariantMap projectDocument(const Project &project, const QString &projectId, const ProjectPilots &pilots);
// What a remaining member's project document is updated with.
QVariantMap pilotUpdate(const ProjectPilots &pilots);
// members/{uid}: {"uid", "username"}.
QVariantMap memberEntry(const ProjectMember &member);
// Exactly the keys of one record type, taken from a stored document.
QVariantMap asset(const QVariantMap &stored);
QVariantMap note(const QVariantMap &stored);
QVariantMap task(const QVariantMap &stored);

} // namespace membercopy

} // namespace velmo

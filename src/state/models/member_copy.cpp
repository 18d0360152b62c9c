/*
 * Builds the maps written into a member's copy of a project. Assets, notes and tasks are cut down
 * to the keys their record types list, while the project document comes from the record's own
 * toJson(). The key lists are taken from the record types, so a key added there is copied here
 * too.
 */
#include "models/member_copy.h"

#include "models/asset.h"
#include "models/comment.h"
#include "models/field_reader.h"
#include "models/task.h"

namespace velmo::membercopy {

using namespace Qt::StringLiterals;

namespace {

QVariantMap only(const QVariantMap &stored, const QStringList &keys)
{
    QVariantMap out;
    // Going through the wanted keys, not the stored ones, drops extra entries and gives a missing
    // key a null value.
    for (const QString &key : keys)
        out.insert(key, stored.value(key));
    return out;
}

} // namespace

const QStringList &projectKeys()
{
    return Project::keyOrder();
}

const QStringList &assetKeys()
{
    return Asset::keyOrder();
}

const QStringList &noteKeys()
{
    return Comment::keyOrder();
}

const QStringList &taskKeys()
{
    return Task::keyOrder();
}

const QStringList &pilotKeys()
{
    // These have to stay the same four keys that pilotUpdate() writes.
    static const QStringList keys{u"copilot"_s, u"lead"_s, u"copilotID"_s, u"leadID"_s};
    return keys;
}

QVariantMap projectDocument(const Project &project, const QString &projectId, const ProjectPilots &pilots)
{
    // Working on a copy leaves the caller's project untouched; the id and pilots it held are
    // replaced.
    Project copy = project;
    copy.projectId = projectId;
    copy.lead = pilots.lead;
    copy.leadID = pilots.leadID;
    copy.copilot = pilots.copilot;
    copy.copilotID = pilots.copilotID;
    return copy.toJson();
}

QVariantMap pilotUpdate(const ProjectPilots &pilots)
{
    // All four keys are written each time, so a role without a pilot overwrites the old value with
    // "".
    return {{u"copilot"_s, pilots.copilot},
            {u"lead"_s, pilots.lead},
            {u"copilotID"_s, pilots.copilotID},
            {u"leadID"_s, pilots.leadID}};
}

QVariantMap memberEntry(const ProjectMember &member)
{
    return {{u"uid"_s, member.uid.value_or(QString())}, {u"username"_s, member.username.value_or(QString())}};
}

QVariantMap asset(const QVariantMap &stored)
{
    return only(stored, assetKeys());
}

QVariantMap note(const QVariantMap &stored)
{
    return only(stored, noteKeys());
}

QVariantMap task(const QVariantMap &stored)
{
    return only(stored, taskKeys());
}

} // namespace velmo::membercopy

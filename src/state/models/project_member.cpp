/*
 * Converts a project member between its stored map and the struct, with the same two keys in both
 * directions.
 */
#include "models/project_member.h"

#include "models/field_reader.h"

namespace velmo {

ProjectMember ProjectMember::fromMap(const QVariantMap &map)
{
    ProjectMember r;
    r.uid = fields::text(map, QStringLiteral("uid"));
    r.username = fields::text(map, QStringLiteral("username"));
    return r;
}

QVariantMap ProjectMember::toJson() const
{
    QVariantMap m;
    m.insert(QStringLiteral("uid"), fields::toVariant(uid));
    m.insert(QStringLiteral("username"), fields::toVariant(username));
    return m;
}

const QStringList &ProjectMember::keyOrder()
{
    // Keep in step with toJson(), whose map sorts its keys and so cannot carry this order.
    static const QStringList keys{QStringLiteral("uid"), QStringLiteral("username")};
    return keys;
}

} // namespace velmo

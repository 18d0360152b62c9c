/*
 * Converts a project between its stored map and the struct. Reading a document goes through
 * fromMap() and then settles the id, while toJson() writes the same nine keys that fromMap()
 * reads. QVariantMap sorts its keys, so the stored order has to come from keyOrder().
 */
#include "models/project.h"

#include "models/field_reader.h"

namespace velmo {

Project Project::fromSnap(const Document &doc)
{
    Project r = fromMap(doc.data);
    // A stored id that is missing, empty or not text: the document's own id names it.
    if (r.projectId.value_or(QString()).isEmpty())
        r.projectId = doc.id;
    return r;
}

Project Project::fromMap(const QVariantMap &map)
{
    // Called directly, this leaves a missing projectId empty; only fromSnap() has a document id to
    // fall back on.
    Project r;
    r.projectId = fields::text(map, QStringLiteral("projectId"));
    r.title = fields::text(map, QStringLiteral("title"));
    r.subtitle = fields::text(map, QStringLiteral("subtitle"));
    r.lead = fields::text(map, QStringLiteral("lead"));
    r.leadID = fields::text(map, QStringLiteral("leadID"));
    r.copilot = fields::text(map, QStringLiteral("copilot"));
    r.copilotID = fields::text(map, QStringLiteral("copilotID"));
    r.category = fields::text(map, QStringLiteral("category"));
    r.lastOpened = fields::timestamp(map, QStringLiteral("lastOpened"));
    return r;
}

QVariantMap Project::toJson() const
{
    // Every key is inserted even when its field is empty, so the map has nine entries for any
    // project.
    QVariantMap m;
    m.insert(QStringLiteral("projectId"), fields::toVariant(projectId));
    m.insert(QStringLiteral("title"), fields::toVariant(title));
    m.insert(QStringLiteral("lastOpened"), fields::toVariant(lastOpened));
    m.insert(QStringLiteral("subtitle"), fields::toVariant(subtitle));
    m.insert(QStringLiteral("lead"), fields::toVariant(lead));
    m.insert(QStringLiteral("leadID"), fields::toVariant(leadID));
    m.insert(QStringLiteral("copilotID"), fields::toVariant(copilotID));
    m.insert(QStringLiteral("copilot"), fields::toVariant(copilot));
    m.insert(QStringLiteral("category"), fields::toVariant(category));
    return m;
}

const QStringList &Project::keyOrder()
{
    // Must name exactly the keys toJson() inserts, so a new field needs an entry here as well as
    // in both conversions. The list is built on the first call and the returned reference stays
    // valid.
    static const QStringList keys{QStringLiteral("projectId"), QStringLiteral("title"), QStringLiteral("lastOpened"), QStringLiteral("subtitle"), QStringLiteral("lead"), QStringLiteral("leadID"), QStringLiteral("copilotID"), QStringLiteral("copilot"), QStringLiteral("category")};
    return keys;
}

} // namespace velmo

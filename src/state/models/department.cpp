/*
 * Reads department records from stored documents and writes them back. fromMap() sees only the
 * fields, so the fallback to the document's id exists in fromSnap() alone; a department read
 * through fromMap() may have no id.
 */
#include "models/department.h"

#include "models/field_reader.h"

namespace velmo {

Department Department::fromSnap(const Document &doc)
{
    Department r = fromMap(doc.data);
    // A stored id that is missing, empty or not text: the document's own id names it.
    if (r.departmentId.value_or(QString()).isEmpty())
        r.departmentId = doc.id;
    return r;
}

Department Department::fromMap(const QVariantMap &map)
{
    Department r;
    r.departmentId = fields::text(map, QStringLiteral("departmentId"));
    r.title = fields::text(map, QStringLiteral("title"));
    // A whole number stored as a double is accepted too: 2.0 reads as 2.
    r.iconCode = fields::integer(map, QStringLiteral("iconCode"));
    r.createdAt = fields::timestamp(map, QStringLiteral("createdAt"));
    return r;
}

QVariantMap Department::toJson() const
{
    QVariantMap m;
    // An id that fromSnap() took from the document is written like a stored one.
    m.insert(QStringLiteral("departmentId"), fields::toVariant(departmentId));
    m.insert(QStringLiteral("title"), fields::toVariant(title));
    m.insert(QStringLiteral("iconCode"), fields::toVariant(iconCode));
    m.insert(QStringLiteral("createdAt"), fields::toVariant(createdAt));
    return m;
}

const QStringList &Department::keyOrder()
{
    static const QStringList keys{QStringLiteral("departmentId"), QStringLiteral("title"), QStringLiteral("iconCode"), QStringLiteral("createdAt")};
    return keys;
}

} // namespace velmo

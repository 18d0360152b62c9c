/*
 * Converts a user between its stored map and the struct. fromDoc() only passes the document's data
 * on to fromMap(), and toJson() writes the same six keys back.
 */
#include "models/user.h"

#include "models/field_reader.h"

namespace velmo {

User User::fromDoc(const Document &doc)
{
    // The document's own id is not used, so a document without a "uid" gives a user whose uid is
    // empty.
    return fromMap(doc.data);
}

User User::fromMap(const QVariantMap &map)
{
    User r;
    r.name = fields::text(map, QStringLiteral("name"));
    r.profilePhoto = fields::text(map, QStringLiteral("profilePhoto"));
    r.email = fields::text(map, QStringLiteral("email"));
    r.uid = fields::text(map, QStringLiteral("uid"));
    r.lastOpenedProjectId = fields::text(map, QStringLiteral("lastOpenedProjectId"));
    r.lastOpenedDocumentId = fields::text(map, QStringLiteral("lastOpenedDocumentId"));
    return r;
}

QVariantMap User::toJson() const
{
    QVariantMap m;
    m.insert(QStringLiteral("name"), fields::toVariant(name));
    m.insert(QStringLiteral("profilePhoto"), fields::toVariant(profilePhoto));
    m.insert(QStringLiteral("email"), fields::toVariant(email));
    m.insert(QStringLiteral("uid"), fields::toVariant(uid));
    m.insert(QStringLiteral("lastOpenedProjectId"), fields::toVariant(lastOpenedProjectId));
    m.insert(QStringLiteral("lastOpenedDocumentId"), fields::toVariant(lastOpenedDocumentId));
    return m;
}

const QStringList &User::keyOrder()
{
    // Must match the keys toJson() inserts, because QVariantMap sorts them and loses this order; a
    // new field needs an entry in both.
    static const QStringList keys{QStringLiteral("name"), QStringLiteral("profilePhoto"), QStringLiteral("email"), QStringLiteral("uid"), QStringLiteral("lastOpenedProjectId"), QStringLiteral("lastOpenedDocumentId")};
    return keys;
}

} // namespace velmo

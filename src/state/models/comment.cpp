#include "models/comment.h"

#include "models/field_reader.h"

namespace velmo {

Comment Comment::fromSnap(const Document &doc)
{
    return fromMap(doc.data);
}

Comment Comment::fromMap(const QVariantMap &map)
{
    Comment r;
    r.type = fields::text(map, QStringLiteral("type"));
    r.comment = fields::text(map, QStringLiteral("comment"));
    r.fileNameAndDownloadUrl = fields::map(map, QStringLiteral("fileNameAndDownloadUrl"));
    r.username = fields::text(map, QStringLiteral("username"));
    r.createdAt = fields::timestamp(map, QStringLiteral("createdAt"));
    return r;
}

QVariantMap Comment::toJson() const
{
    QVariantMap m;
    m.insert(QStringLiteral("type"), fields::toVariant(type));
    m.insert(QStringLiteral("comment"), fields::toVariant(comment));
    m.insert(QStringLiteral("username"), fields::toVariant(username));
    m.insert(QStringLiteral("fileNameAndDownloadUrl"), fields::toVariant(fileNameAndDownloadUrl));
    m.insert(QStringLiteral("createdAt"), fields::toVariant(createdAt));
    return m;
}

const QStringList &Comment::keyOrder()
{
    static const QStringList keys{QStringLiteral("type"), QStringLiteral("comment"), QStringLiteral("username"), QStringLiteral("fileNameAndDownloadUrl"), QStringLiteral("createdAt")};
    return keys;
}

} // namespace velmo

/*
 * Builds slash-separated paths one checked segment at a time. A path grows from root() by
 * alternating document() and collection(), so starting there a collection path has an odd number
 * of segments and a document path an even one. The helpers at the end chain these calls, and a bad
 * id therefore throws from whichever helper receives it.
 */
#include "values/paths.h"

#include "values/platform_error.h"

namespace velmo {

// The slash is refused because toString() joins with it: an id "a/b" would read as two segments.
// The backslash and the names "." and ".." are refused as well, while a dot inside a longer name
// such as "a.b" passes.
bool isValidPathSegment(const QString &segment)
{
    if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
        return false;
    for (QChar c : segment) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

void checkPathSegment(const QString &segment)
{
    // The message quotes at most 64 characters, so an overlong segment cannot swell it.
    if (!isValidPathSegment(segment))
        throw PlatformError(PlatformError::Kind::Invalid,
                            QStringLiteral("Invalid path segment \"%1\"").arg(segment.left(64)));
}

CollectionPath DocumentPath::parent() const
{
    // Dropping the last segment turns "users/u1" into "users". The segments left were checked when
    // the path was built, so they are not checked again.
    return CollectionPath(m_segments.mid(0, m_segments.size() - 1));
}

CollectionPath DocumentPath::collection(const QString &name) const
{
    checkPathSegment(name);
    return CollectionPath(m_segments + QStringList{name});
}

CollectionPath CollectionPath::root(const QString &name)
{
    checkPathSegment(name);
    return CollectionPath(QStringList{name});
}

DocumentPath CollectionPath::document(const QString &id) const
{
    checkPathSegment(id);
    return DocumentPath(m_segments + QStringList{id});
}

namespace paths {
CollectionPath users() { return CollectionPath::root(QStringLiteral("users")); }
DocumentPath user(const QString &uid) { return users().document(uid); }
CollectionPath departments(const QString &uid) { return user(uid).collection(QStringLiteral("departments")); }
DocumentPath department(const QString &uid, const QString &departmentId)
{
    return departments(uid).document(departmentId);
}
CollectionPath projects(const QString &uid, const QString &departmentId)
{
    return department(uid, departmentId).collection(QStringLiteral("projects"));
}
DocumentPath project(const QString &uid, const QString &departmentId, const QString &projectId)
{
    return projects(uid, departmentId).document(projectId);
}
CollectionPath members(const QString &uid, const QString &departmentId, const QString &projectId)
{
    return project(uid, departmentId, projectId).collection(QStringLiteral("members"));
}
// With u1, d1 and p1 this gives "users/u1/departments/d1/projects/p1/tasks", seven segments.
CollectionPath tasks(const QString &uid, const QString &departmentId, const QString &projectId)
{
    return project(uid, departmentId, projectId).collection(QStringLiteral("tasks"));
}
CollectionPath comments(const QString &uid, const QString &departmentId, const QString &projectId)
{
    return project(uid, departmentId, projectId).collection(QStringLiteral("comments"));
}
CollectionPath assets(const QString &uid, const QString &departmentId, const QString &projectId)
{
    return project(uid, departmentId, projectId).collection(QStringLiteral("assets"));
}
} // namespace paths

} // namespace velmo

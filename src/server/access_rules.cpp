#include "access_rules.h"

#include "api_error.h"
#include "pg_connection.h"

namespace velmo::server {

namespace access {

namespace {

const QString kUsers = QStringLiteral("users");

[[noreturn]] void refuse(const QStringList &segments)
{
    throw ApiError::permission(QStringLiteral("No access to %1").arg(segments.join(QLatin1Char('/')).left(200)));
}

bool inUsers(const QStringList &segments)
{
    return !segments.isEmpty() && segments.first() == kUsers;
}

bool isOwn(const QString &caller, const QStringList &segments)
{
    return inUsers(segments) && segments.size() >= 2 && segments.at(1) == caller;
}

// users/{u}/departments/{d}/projects/{p}[/...]
bool isInsideProjectCopy(const QStringList &segments)
{
    return segments.size() >= 6 && inUsers(segments) && segments.at(2) == QLatin1String("departments")
        && segments.at(4) == QLatin1String("projects");
}

} // namespace

bool holdsCopy(PgConnection &db, const QString &caller, const QString &departmentId, const QString &projectId)
{
    const QString collection = QStringLiteral("users/%1/departments/%2/projects").arg(caller, departmentId);
    const PgResult found = db.exec("SELECT 1 FROM documents WHERE collection = $1 AND id = $2",
                                   PgParams().text(collection).text(projectId));
    return found.rows() > 0;
}

void checkRead(const QString &caller, const QStringList &documentSegments)
{
    if (isOwn(caller, documentSegments))
        return;
    if (inUsers(documentSegments) && documentSegments.size() == 2)
        return; // a user document
    refuse(documentSegments);
}

void checkWrite(const QString &caller, const QStringList &documentSegments, const HoldsCopy &holds)
{
    if (isOwn(caller, documentSegments))
        return;
    if (isInsideProjectCopy(documentSegments) && holds(documentSegments.at(3), documentSegments.at(5)))
        return;
    refuse(documentSegments);
}

void checkExists(const QString &caller, const QStringList &documentSegments, const HoldsCopy &holds)
{
    if (isOwn(caller, documentSegments))
        return;
    if (inUsers(documentSegments) && documentSegments.size() == 2)
        return; // a user document
    checkWrite(caller, documentSegments, holds);
}

void checkList(const QString &caller, const QStringList &collectionSegments)
{
    if (collectionSegments.size() == 1 && collectionSegments.first() == kUsers)
        return;
    if (isOwn(caller, collectionSegments))
        return;
    refuse(collectionSegments);
}

Listing checkListing(const QString &caller, const QStringList &collectionSegments, const HoldsCopy &holds)
{
    const bool readable = (collectionSegments.size() == 1 && collectionSegments.first() == kUsers)
        || isOwn(caller, collectionSegments);
    if (readable)
        return Listing::Documents;
    if (collectionSegments.size() == 7 && isInsideProjectCopy(collectionSegments)
        && holds(collectionSegments.at(3), collectionSegments.at(5)))
        return Listing::IdsOnly;
    refuse(collectionSegments);
}

} // namespace access

} // namespace velmo::server

/*
 * Decides from the path's segments, the caller's id and a supplied lookup whether a request may go
 * on. The checks return quietly when access is granted and throw through refuse() otherwise;
 * checkListing() also tells how much may be shown. The caller's own tree is tested before the
 * lookup, so rightIn is asked only about paths lying in another user's project copy.
 */
#include "access_rules.h"

#include "api_error.h"

namespace velmo::server {

namespace access {

namespace {

const QString kUsers = QStringLiteral("users");

[[noreturn]] void refuse(const QStringList &segments)
{
    // Cuts the path to 200 characters, since it comes from the request.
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

bool isUserDocument(const QStringList &segments)
{
    return inUsers(segments) && segments.size() == 2;
}

} // namespace

QString ProjectCopy::path() const
{
    return QStringLiteral("users/%1/departments/%2/projects/%3").arg(holder, department, project);
}

// Anything at or below the project document counts: users/u1/departments/d1/projects/p1/tasks/t1
// gives holder u1, department d1, project p1. Five segments or fewer name no single project, and
// the size test also guards the at() calls.
std::optional<ProjectCopy> copyOf(const QStringList &segments)
{
    if (segments.size() < 6 || !inUsers(segments) || segments.at(2) != QLatin1String("departments")
        || segments.at(4) != QLatin1String("projects"))
        return std::nullopt;
    return ProjectCopy{segments.at(1), segments.at(3), segments.at(5)};
}

void checkRead(const QString &caller, const QStringList &documentSegments)
{
    // For caller u1, users/u2 passes but users/u2/departments/d1 is refused.
    if (isOwn(caller, documentSegments) || isUserDocument(documentSegments))
        return;
    refuse(documentSegments);
}

void checkWrite(const QString &caller, const QStringList &documentSegments, const RightIn &rightIn)
{
    if (isOwn(caller, documentSegments))
        return;
    const std::optional<ProjectCopy> copy = copyOf(documentSegments);
    // Member and NewCopy both allow the write, and this includes the project document itself.
    if (copy && rightIn(*copy) != CopyRight::None)
        return;
    refuse(documentSegments);
}

void checkExists(const QString &caller, const QStringList &documentSegments, const RightIn &rightIn)
{
    if (isUserDocument(documentSegments))
        return;
    // Whoever may write may ask, and the caller's own tree is covered there too.
    checkWrite(caller, documentSegments, rightIn);
}

void checkList(const QString &caller, const QStringList &collectionSegments)
{
    if (collectionSegments.size() == 1 && collectionSegments.first() == kUsers)
        return;
    if (isOwn(caller, collectionSegments))
        return;
    refuse(collectionSegments);
}

Listing checkListing(const QString &caller, const QStringList &collectionSegments, const RightIn &rightIn)
{
    const bool readable = (collectionSegments.size() == 1 && collectionSegments.first() == kUsers)
        || isOwn(caller, collectionSegments);
    if (readable)
        return Listing::Documents;
    const std::optional<ProjectCopy> copy = copyOf(collectionSegments);
    // Exactly seven segments means a collection directly under the project. copyOf() also accepts
    // deeper paths, so without the size test nested collections would be listed too.
    if (collectionSegments.size() == 7 && copy && rightIn(*copy) == CopyRight::Member)
        return Listing::IdsOnly;
    refuse(collectionSegments);
}

} // namespace access

} // namespace velmo::server

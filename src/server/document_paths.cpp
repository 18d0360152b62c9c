/*
 * Splits path text into checked segments and turns segments into database keys. Both public
 * parsers go through parse(), which throws at the first fault, while the later functions take
 * segments that are already split. Size for storage is a separate check because it counts UTF-8
 * bytes, where parse() counts QString's UTF-16 units.
 */
#include "document_paths.h"

#include "api_error.h"

#include "values/paths.h"

namespace velmo::server {

namespace {

constexpr qsizetype kMaxPathLength = 1500;

QStringList parse(const QString &text, bool document)
{
    if (text.size() > kMaxPathLength)
        throw ApiError::invalid(QStringLiteral("The path is too long"));
    // Empty parts are kept, so "a//b" gives three segments and the middle one still reaches the
    // segment check.
    const QStringList segments = text.split(QLatin1Char('/'));
    for (const QString &segment : segments) {
        if (!isValidPathSegment(segment))
            throw ApiError::invalid(QStringLiteral("Invalid path \"%1\"").arg(text.left(200)));
    }
    // "users/u1" has two segments, so it is a document path; "users/u1/departments" has three, so
    // it names a collection.
    if ((segments.size() % 2 == 0) != document)
        throw ApiError::invalid(document ? QStringLiteral("\"%1\" is not a document path").arg(text.left(200))
                                         : QStringLiteral("\"%1\" is not a collection path").arg(text.left(200)));
    return segments;
}

} // namespace

QStringList parseDocumentPath(const QString &text)
{
    return parse(text, true);
}

QStringList parseCollectionPath(const QString &text)
{
    return parse(text, false);
}

QString ownerOf(const QStringList &segments)
{
    return segments.size() >= 2 && segments.first() == QLatin1String("users") ? segments.at(1) : QString();
}

void checkStorablePath(const QStringList &documentSegments)
{
    // "users/u1" counts 1 + 5 + 2 = 8 bytes.
    qsizetype total = documentSegments.size() - 1; // the slashes
    for (const QString &segment : documentSegments) {
        const qsizetype bytes = segment.toUtf8().size();
        if (bytes > kMaxSegmentBytes)
            throw ApiError::invalid(QStringLiteral("A path segment is longer than %1 bytes").arg(kMaxSegmentBytes));
        total += bytes;
    }
    if (total > kMaxPathBytes)
        throw ApiError::invalid(QStringLiteral("The path is longer than %1 bytes").arg(kMaxPathBytes));
}

RowKey rowKey(const QStringList &documentSegments)
{
    // Needs at least one segment, as last() requires. "users/u1/departments/d1" gives
    // "users/u1/departments", "d1" and owner "u1".
    return {documentSegments.mid(0, documentSegments.size() - 1).join(QLatin1Char('/')), documentSegments.last(),
            ownerOf(documentSegments)};
}

} // namespace velmo::server

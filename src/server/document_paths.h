#pragma once

#include <QString>
#include <QStringList>

namespace velmo::server {

// A path as a client sends it ("users/u1/departments/d1"), split and checked:
// every segment a valid path segment. Throws ApiError(400) otherwise.
QStringList parseDocumentPath(const QString &text);   // an even number of segments
QStringList parseCollectionPath(const QString &text); // an odd number of segments

// The row key of a document: its collection's path and its id.
struct RowKey {
    QString collection;
    QString id;
    // The user whose tree holds the document ("" outside "users").
    QString owner;
};

RowKey rowKey(const QStringList &documentSegments);

// The database keys a document by (collection, id) in a btree whose entries
// hold at most about 2.7 KB; a stored path stays well below that in UTF-8
// bytes, whatever its length in characters: at most kMaxSegmentBytes per
// segment and kMaxPathBytes in all. Throws ApiError(400) beyond.
inline constexpr qsizetype kMaxSegmentBytes = 512;
inline constexpr qsizetype kMaxPathBytes = 1024;
void checkStorablePath(const QStringList &documentSegments);
QString ownerOf(const QStringList &segments);

} // namespace velmo::server

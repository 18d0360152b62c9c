#pragma once

#include "document_service.h"

namespace velmo::server {

class PgConnection;

// Listings read and answered a page at a time, bounded by bytes: a listing of
// hundreds of large documents never sits in memory whole. A page holds the
// documents up to its byte budget (at least one) and a cursor, opaque to the
// desktop, where the next one starts.
namespace pages {

// Which documents a listing in path order covers.
enum class Scope {
    Collection,   // subject: a collection's path
    UserProjects, // subject: a uid; users/{uid}/departments/*/projects/*
};

// The scope's documents after the cursor in (collection, id) order. idsOnly:
// every document's data is an empty map, and the budget counts ids.
// Unpaged (pageBytes 0): all of them, ApiError(413) beyond kMaxUnpagedBytes.
DocumentPage byPath(PgConnection &db, Scope scope, const QString &subject, const PageRequest &page, bool idsOnly);

// A collection's documents ordered by one key's value (the embedded store's
// order over types, ties by id), after the cursor (value, id).
DocumentPage byKey(PgConnection &db, const QString &collection, const QString &key, bool descending,
                   const PageRequest &page);

} // namespace pages

} // namespace velmo::server

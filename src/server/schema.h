#pragma once

namespace velmo::server {

class PgPool;

// Brings the database up to the schema this server needs, one numbered step at
// a time, each recorded in schema_version. Servers starting together take an
// advisory lock, so each step runs once. Throws ApiError(503) when the database
// cannot be reached, PgError when a step fails.
int migrate(PgPool &pool);

// The version the steps lead to.
int schemaVersion();

} // namespace velmo::server

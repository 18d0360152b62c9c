#include "schema.h"

#include "pg_pool.h"

#include <array>

namespace velmo::server {

namespace {

// Text columns that identify things compare byte by byte ("C"), the order the
// embedded store lists documents in.
constexpr std::array kSteps = {
    R"sql(
CREATE TABLE documents (
    collection text COLLATE "C" NOT NULL,
    id text COLLATE "C" NOT NULL,
    owner text COLLATE "C" NOT NULL,
    data bytea NOT NULL,
    PRIMARY KEY (collection, id)
);
-- One user's projects of every department.
CREATE INDEX documents_user_projects ON documents (owner, collection, id)
    WHERE collection ~ '^users/[^/]+/departments/[^/]+/projects$';
CREATE TABLE accounts (
    uid text COLLATE "C" PRIMARY KEY,
    email text NOT NULL,
    email_key text NOT NULL,
    password_hash text,
    display_name text,
    photo_url text,
    provider text NOT NULL,
    provider_subject text,
    created_at timestamptz NOT NULL DEFAULT now(),
    UNIQUE (provider, provider_subject)
);
CREATE UNIQUE INDEX accounts_password_email ON accounts (email_key) WHERE provider = 'password';
CREATE TABLE sessions (
    token_hash bytea PRIMARY KEY,
    uid text NOT NULL REFERENCES accounts (uid) ON DELETE CASCADE,
    created_at timestamptz NOT NULL DEFAULT now(),
    expires_at timestamptz NOT NULL,
    revoked_at timestamptz
);
CREATE INDEX sessions_uid ON sessions (uid);
CREATE TABLE sign_in_failures (
    subject text NOT NULL,
    failed_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX sign_in_failures_subject ON sign_in_failures (subject, failed_at);
CREATE TABLE files (
    id text COLLATE "C" PRIMARY KEY,
    object_name text COLLATE "C" NOT NULL UNIQUE,
    owner text NOT NULL REFERENCES accounts (uid) ON DELETE CASCADE,
    content_type text NOT NULL,
    size bigint NOT NULL,
    chunk_size integer NOT NULL,
    created_at timestamptz NOT NULL DEFAULT now()
);
CREATE TABLE file_chunks (
    file_id text COLLATE "C" NOT NULL REFERENCES files (id) ON DELETE CASCADE,
    seq integer NOT NULL,
    data bytea NOT NULL,
    PRIMARY KEY (file_id, seq)
);
CREATE TABLE file_tokens (
    token_hash bytea PRIMARY KEY,
    file_id text COLLATE "C" NOT NULL REFERENCES files (id) ON DELETE CASCADE
);
)sql",
    // The change log: one row per document a committed batch wrote or removed,
    // numbered in commit order, streamed to the owner's desktops and kept a day.
    R"sql(
CREATE TABLE change_events (
    seq bigserial PRIMARY KEY,
    owner text COLLATE "C" NOT NULL,
    path text COLLATE "C" NOT NULL,
    kind text NOT NULL CHECK (kind IN ('written', 'removed')),
    origin text NOT NULL DEFAULT '',
    data bytea,
    changed_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX change_events_owner ON change_events (owner, seq);
CREATE INDEX change_events_changed_at ON change_events (changed_at);
-- The newest sequence number pruning has removed: a desktop resuming before it
-- has missed changes the log no longer holds.
CREATE TABLE change_events_pruned (
    single boolean PRIMARY KEY DEFAULT true CHECK (single),
    through bigint NOT NULL
);
INSERT INTO change_events_pruned (through) VALUES (0);
)sql",
    // The session that made each change (the hash of its token): an event names
    // its origin only to a stream of that same session and desktop.
    R"sql(
ALTER TABLE change_events ADD COLUMN session bytea;
)sql",
    // Guessing is slowed down per account and per client address: one row per
    // subject counts its recent attempts and says when the next one may come.
    R"sql(
CREATE TABLE attempt_throttle (
    subject text COLLATE "C" PRIMARY KEY,
    attempts integer NOT NULL DEFAULT 0,
    last_attempt_at timestamptz NOT NULL DEFAULT now(),
    next_allowed_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX attempt_throttle_last_attempt ON attempt_throttle (last_attempt_at);
DROP TABLE sign_in_failures;
CREATE INDEX sessions_expires_at ON sessions (expires_at);
)sql",
    // The batches applied, by caller and the desktop's batch id, with the outcome
    // they were answered with: a repeat gets it back instead of a second
    // application. Kept as long as the change log keeps its rows.
    R"sql(
CREATE TABLE applied_batches (
    caller text COLLATE "C" NOT NULL,
    batch_id text COLLATE "C" NOT NULL,
    outcome bytea NOT NULL,
    applied_at timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (caller, batch_id)
);
CREATE INDEX applied_batches_applied_at ON applied_batches (applied_at);
)sql",
    // Uploads are written in short transactions: a file is "uploading" until
    // every announced byte arrived, and only "ready" files are served. Download
    // tokens expire (tokens from before expire a few hours after this step).
    R"sql(
ALTER TABLE files ADD COLUMN state text NOT NULL DEFAULT 'ready' CHECK (state IN ('uploading', 'ready'));
ALTER TABLE files ALTER COLUMN state DROP DEFAULT;
-- When the upload last received bytes, and then when it became ready.
ALTER TABLE files ADD COLUMN updated_at timestamptz NOT NULL DEFAULT now();
CREATE INDEX files_uploading ON files (updated_at) WHERE state = 'uploading';
ALTER TABLE file_tokens ADD COLUMN expires_at timestamptz NOT NULL DEFAULT now() + interval '4 hours';
ALTER TABLE file_tokens ALTER COLUMN expires_at DROP DEFAULT;
CREATE INDEX file_tokens_file ON file_tokens (file_id);
CREATE INDEX file_tokens_expires_at ON file_tokens (expires_at);
)sql",
};

// Any number; only this server takes it.
constexpr const char *kMigrationLock = "SELECT pg_advisory_xact_lock(4702113)";

} // namespace

int schemaVersion()
{
    return int(kSteps.size());
}

int migrate(PgPool &pool)
{
    return pool.inTransaction([](PgConnection &db) {
        db.exec(kMigrationLock);
        db.exec("CREATE TABLE IF NOT EXISTS schema_version (version integer NOT NULL, "
                "applied_at timestamptz NOT NULL DEFAULT now())");
        const PgResult current = db.exec("SELECT coalesce(max(version), 0)::bigint FROM schema_version");
        int version = int(current.bigint(0, 0));
        for (; version < int(kSteps.size()); ++version) {
            db.execScript(kSteps[std::size_t(version)]);
            db.exec("INSERT INTO schema_version (version) VALUES ($1)", PgParams().integer(version + 1));
        }
        return version;
    });
}

} // namespace velmo::server

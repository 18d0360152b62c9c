#pragma once

#include "server_config.h"

#include "http/asio.h"

namespace velmo::server {

class AccountService;
class DocumentService;
class EventHub;
class FileService;
class PgPool;

namespace http {
class BlockingPool;
class Exchange;
class Router;
} // namespace http

// The routes of the API:
//
//   GET  /health                       200 "ok" while the database answers, 503 otherwise
//   POST /v1/auth/sign-up              {email, password}        -> {token, user}
//   POST /v1/auth/sign-in              {email, password}        -> {token, user}
//   POST /v1/auth/google               {accessToken}            -> {token, user}
//   POST /v1/auth/sign-out             (session)                -> {}
//   GET  /v1/auth/session              (session)                -> {user}
//   POST /v1/documents/batch           {operations: [{op, path, data?}], batchId?} -> {results: [...]}
//   POST /v1/documents/list            {collection, pageBytes?, after?}           -> {documents: [[id, data]], next?}
//   POST /v1/documents/query           {collection, key, order, pageBytes?, after?} -> {documents: [[id, data]], next?}
//   POST /v1/documents/user-projects   {uid, pageBytes?, after?}                  -> {documents: [[path, data]], next?}
//   POST /v1/files?folder=F&name=N     the file's bytes         -> {objectName, address, size, contentType}
//   POST /v1/files/address             {objectName}             -> {address}
//   POST /v1/files/metadata            {objectName}             -> {size, contentType}
//   GET  /v1/files/<object>?token=T    the file's bytes, streamed (one Range, or several merged into one span)
//   GET  /v1/events[?after=SEQ]        the changes in the caller's tree as server-sent
//                                      events, for as long as the connection lives;
//                                      Last-Event-ID (or after) resumes after a change
//
// The batch and listing fields are described in batch_wire.h.
// A batch's changes carry the "X-Velmo-Client" header of its request (the
// desktop's id) as their origin.
//
// Every route but /health, sign-up/in and file downloads wants "Authorization:
// Bearer <session token>". Bodies are small (kSmallRequestBytes) but for the
// batch, list and query routes (kMaxRequestBytes) and uploads (the configured
// limit); the large ones are read only once the session is known to be live.
// Failures answer with their status and {error: kind, message, code?}.
class HttpApi {
public:
    static constexpr qint64 kSmallRequestBytes = 64 * 1024;
    static constexpr qint64 kMaxRequestBytes = 16 * 1024 * 1024;
    static constexpr qint64 kMaxDocumentBytes = 1024 * 1024;
    static constexpr int kMaxOperations = 1000;
    static constexpr int kMaxOriginLength = 128;

    HttpApi(const ServerConfig &config, PgPool &pool, AccountService &accounts, DocumentService &documents,
            FileService &files, EventHub &events, http::BlockingPool &blocking)
        : m_config(config), m_pool(pool), m_accounts(accounts), m_documents(documents), m_files(files),
          m_events(events), m_blocking(blocking)
    {
    }

    void install(http::Router &router);

private:
    using Awaitable = http::asio::awaitable<void>;

    Awaitable health(http::Exchange &exchange);
    Awaitable signUp(http::Exchange &exchange);
    Awaitable signIn(http::Exchange &exchange);
    Awaitable signInWithGoogle(http::Exchange &exchange);
    Awaitable signOut(http::Exchange &exchange);
    Awaitable session(http::Exchange &exchange);
    Awaitable batch(http::Exchange &exchange);
    Awaitable list(http::Exchange &exchange);
    Awaitable query(http::Exchange &exchange);
    Awaitable userProjects(http::Exchange &exchange);
    Awaitable events(http::Exchange &exchange);
    Awaitable upload(http::Exchange &exchange);
    Awaitable fileAddress(http::Exchange &exchange);
    Awaitable fileMetadata(http::Exchange &exchange);
    Awaitable download(http::Exchange &exchange);

    const ServerConfig m_config;
    PgPool &m_pool;
    AccountService &m_accounts;
    DocumentService &m_documents;
    FileService &m_files;
    EventHub &m_events;
    http::BlockingPool &m_blocking;
};

} // namespace velmo::server

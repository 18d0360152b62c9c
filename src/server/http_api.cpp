/*
 * Registers the API's routes and turns requests into calls on the account, document, file and
 * event services. A handler is a coroutine: it takes its input from the exchange, runs the service
 * call through m_blocking.run so that database work stays off the I/O threads, and sends the
 * result once the call is back. Per-request state lives in the coroutine's own locals, which is
 * why the pool's lambdas can capture by reference. Apart from health, no handler catches anything,
 * so an ApiError or a service's exception leaves the handler.
 */
#include "http_api.h"

#include "account_service.h"
#include "api_error.h"
#include "batch_wire.h"
#include "change_event.h"
#include "document_paths.h"
#include "document_service.h"
#include "event_hub.h"
#include "file_service.h"
#include "pg_pool.h"
#include "wire.h"

#include "http/blocking_pool.h"
#include "http/byte_range.h"
#include "http/event_stream_writer.h"
#include "http/exchange.h"
#include "http/router.h"

#include "values/cbor_codec.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace velmo::server {

namespace {

using http::Answer;
using http::Exchange;
using http::errorMap;
namespace bhttp = http::bhttp;

// Shapes a user for the wire; sessionMap and the session route both answer with it. A null name or
// photo becomes CBOR null, while an empty but non-null string stays "", so a client can tell unset
// from blank.
QCborMap userMap(const AccountUser &user)
{
    const auto textOrNull = [](const QString &s) { return s.isNull() ? QCborValue(QCborValue::Null) : QCborValue(s); };
    return {{QStringLiteral("uid"), user.uid},
            {QStringLiteral("displayName"), textOrNull(user.displayName)},
            {QStringLiteral("email"), user.email},
            {QStringLiteral("photoUrl"), textOrNull(user.photoUrl)}};
}

QCborMap sessionMap(const NewSession &session)
{
    return {{QStringLiteral("token"), session.token}, {QStringLiteral("user"), userMap(session.user)}};
}

// Lists a page as [name, data] pairs in the order the service returned them. With withPaths the
// name is the whole path, so collection "users/u1/projects" and id "p1" give
// "users/u1/projects/p1". userProjects asks for this; list and query do not, because their caller
// named the collection.
QCborMap documentsMap(const DocumentPage &page, bool withPaths)
{
    QCborArray rows;
    for (const StoredDocument &doc : page.documents) {
        const QString name = withPaths ? doc.collection + QLatin1Char('/') + doc.id : doc.id;
        rows.append(QCborArray{name, doc.data});
    }
    QCborMap out{{QStringLiteral("documents"), rows}};
    if (!page.next.isEmpty())
        out.insert(QStringLiteral("next"), page.next);
    return out;
}

// The requesting desktop's id: printable ASCII without spaces, or "" when absent.
QString clientOrigin(const Exchange &exchange)
{
    const std::string origin = exchange.header("X-Velmo-Client");
    // Bytes of 0x80 and above fail here whether char is signed (they are negative) or unsigned
    // (they exceed 0x7f). An empty string passes, which lets an absent header through.
    const bool printable = std::all_of(origin.begin(), origin.end(), [](char c) { return c > 0x20 && c < 0x7f; });
    if (!printable || origin.size() > std::size_t(HttpApi::kMaxOriginLength))
        throw ApiError::invalid(QStringLiteral("X-Velmo-Client must be at most %1 printable characters without spaces")
                                    .arg(HttpApi::kMaxOriginLength));
    return QString::fromLatin1(origin.data(), qsizetype(origin.size()));
}

// Where a returning desktop resumes: Last-Event-ID, else ?after=, else nowhere.
std::optional<qint64> resumePoint(const Exchange &exchange)
{
    std::string text;
    // The header goes first because an event-stream client that reconnects repeats its original
    // URL, with an old ?after= still in it, and adds the id of the last event it saw as
    // Last-Event-ID.
    if (exchange.hasHeader("Last-Event-ID"))
        text = exchange.header("Last-Event-ID");
    else if (exchange.hasQuery("after"))
        text = exchange.query("after").toStdString();
    else
        return std::nullopt;
    bool ok = false;
    const qint64 seq = QByteArray::fromStdString(text).toLongLong(&ok);
    // toLongLong alone would accept forms such as "+5" and " 5", so these are refused by their
    // first character. "abc" and "" fail through ok, and "-5" through the sign check; "0" is
    // valid. The empty test stands before front(), which needs at least one character.
    if (!ok || seq < 0 || text.empty() || text.front() == '+' || text.front() == ' ')
        throw ApiError::invalid(QStringLiteral("The resume point must be a sequence number"));
    return seq;
}

QCborMap fileMap(const StoredFile &file)
{
    return {{QStringLiteral("objectName"), file.objectName},
            {QStringLiteral("size"), file.size},
            {QStringLiteral("contentType"), file.contentType}};
}

// A request body that must be one CBOR map.
http::asio::awaitable<QCborMap> bodyMap(Exchange &exchange)
{
    const std::string body = co_await exchange.body();
    co_return wire::parseMap(body);
}

// Gives an upload's writer back on the blocking pool (dropping it unfinished
// rolls its rows back in the database) however the route ends.
class WriterRelease {
public:
    // Keeps a reference to the caller's pointer, not the writer itself, so the route can go on
    // using it. The pointer must outlive this object: in upload it is declared first and so
    // destroyed last.
    WriterRelease(http::BlockingPool &blocking, std::unique_ptr<FileService::Writer> &writer)
        : m_blocking(blocking), m_writer(writer)
    {
    }
    // A destructor cannot co_await the pool, so it hands the work over. It runs on the normal end
    // of the route as well as when an exception unwinds it.
    ~WriterRelease()
    {
        // The writer moves into a shared_ptr because a lambda that holds a unique_ptr cannot be
        // copied. After the move the route's own pointer is null, so leaving upload's scope
        // destroys nothing on the I/O thread.
        if (m_writer)
            m_blocking.release([writer = std::shared_ptr<FileService::Writer>(std::move(m_writer))]() mutable {
                writer.reset();
            });
    }
    WriterRelease(const WriterRelease &) = delete;
    WriterRelease &operator=(const WriterRelease &) = delete;

private:
    http::BlockingPool &m_blocking;
    std::unique_ptr<FileService::Writer> &m_writer;
};

const char *const kDownloadPrefix = "/v1/files/";

} // namespace

// Fills the router from the table below. The authenticator and the handlers keep this, so the
// HttpApi must live as long as the router dispatches requests.
void HttpApi::install(http::Router &router)
{
    router.setAuthenticator([this](const QString &token) { return m_accounts.authenticate(token); });
    struct Entry {
        bhttp::verb method;
        const char *path;
        // False leaves the check to the handler: sign-out reads the bearer token itself, and
        // download goes by the token in its query.
        bool signedIn;
        qint64 bodyLimit;
        Awaitable (HttpApi::*handler)(Exchange &);
        bool prefix = false;
        // Set for upload, which passes the announced length to startUpload before it reads the
        // first byte of the body.
        bool lengthRequired = false;
    };
    const bhttp::verb get = bhttp::verb::get;
    const bhttp::verb post = bhttp::verb::post;
    const Entry entries[] = {
        {get, "/health", false, kSmallRequestBytes, &HttpApi::health},
        {post, "/v1/auth/sign-up", false, kSmallRequestBytes, &HttpApi::signUp},
        {post, "/v1/auth/sign-in", false, kSmallRequestBytes, &HttpApi::signIn},
        {post, "/v1/auth/google", false, kSmallRequestBytes, &HttpApi::signInWithGoogle},
        {post, "/v1/auth/sign-out", false, kSmallRequestBytes, &HttpApi::signOut},
        {get, "/v1/auth/session", true, kSmallRequestBytes, &HttpApi::session},
        {post, "/v1/documents/batch", true, kMaxRequestBytes, &HttpApi::batch},
        {post, "/v1/documents/list", true, kMaxRequestBytes, &HttpApi::list},
        {post, "/v1/documents/query", true, kMaxRequestBytes, &HttpApi::query},
        {post, "/v1/documents/user-projects", true, kSmallRequestBytes, &HttpApi::userProjects},
        {get, "/v1/events", true, kSmallRequestBytes, &HttpApi::events},
        {post, "/v1/files", true, m_config.uploadLimitBytes, &HttpApi::upload, false, true},
        {post, "/v1/files/address", true, kSmallRequestBytes, &HttpApi::fileAddress},
        {post, "/v1/files/metadata", true, kSmallRequestBytes, &HttpApi::fileMetadata},
        {get, kDownloadPrefix, false, kSmallRequestBytes, &HttpApi::download, true},
    };
    for (const Entry &entry : entries) {
        http::Route route;
        route.method = entry.method;
        route.path = entry.path;
        route.prefix = entry.prefix;
        route.signedIn = entry.signedIn;
        route.bodyLimit = std::uint64_t(entry.bodyLimit);
        route.lengthRequired = entry.lengthRequired;
        route.handler = [this, handler = entry.handler](Exchange &exchange) { return (this->*handler)(exchange); };
        router.add(std::move(route));
    }
}

// Runs a trivial query by the same way as real requests, so an exception from the blocking pool or
// the connection pool counts as unreachable too.
HttpApi::Awaitable HttpApi::health(Exchange &exchange)
{
    bool reachable = true;
    try {
        co_await m_blocking.run([this] { m_pool.read([](PgConnection &db) { db.exec("SELECT 1"); }); });
    } catch (const std::exception &) {
        // Only noted here: C++ forbids co_await inside a catch block, so the answer is sent after
        // it.
        reachable = false;
    }
    Answer answer = reachable ? Answer::text(bhttp::status::ok, "ok\n")
                              : Answer::text(bhttp::status::service_unavailable, "database unreachable\n");
    co_await exchange.send(std::move(answer));
}

HttpApi::Awaitable HttpApi::signUp(Exchange &exchange)
{
    const QCborMap in = co_await bodyMap(exchange);
    const QString email = wire::text(in, "email");
    const QString password = wire::text(in, "password");
    // Read here on the coroutine and passed on as a plain value, so the pool's thread does not
    // touch the exchange.
    const QString address = exchange.clientAddress();
    const NewSession session = co_await m_blocking.run([&] { return m_accounts.signUp(email, password, address); });
    co_await exchange.send(Answer::cbor(sessionMap(session)));
}

HttpApi::Awaitable HttpApi::signIn(Exchange &exchange)
{
    const QCborMap in = co_await bodyMap(exchange);
    const QString email = wire::text(in, "email");
    const QString password = wire::text(in, "password");
    const QString address = exchange.clientAddress();
    const NewSession session = co_await m_blocking.run([&] { return m_accounts.signIn(email, password, address); });
    co_await exchange.send(Answer::cbor(sessionMap(session)));
}

HttpApi::Awaitable HttpApi::signInWithGoogle(Exchange &exchange)
{
    const QCborMap in = co_await bodyMap(exchange);
    const QString accessToken = wire::text(in, "accessToken");
    const QString address = exchange.clientAddress();
    const NewSession session =
        co_await m_blocking.run([&] { return m_accounts.signInWithGoogle(accessToken, address); });
    co_await exchange.send(Answer::cbor(sessionMap(session)));
}

HttpApi::Awaitable HttpApi::signOut(Exchange &exchange)
{
    // This route uses nothing from the body; it is read so that its bytes do not remain on the
    // connection in front of the next request.
    co_await exchange.body();
    const QString token = exchange.bearerToken();
    co_await m_blocking.run([&] { m_accounts.signOut(token); });
    Answer answer = Answer::cbor(QCborMap());
    co_await exchange.send(std::move(answer));
}

HttpApi::Awaitable HttpApi::session(Exchange &exchange)
{
    const QString caller = exchange.caller();
    const AccountUser user = co_await m_blocking.run([&] { return m_accounts.user(caller); });
    QCborMap out;
    out.insert(QStringLiteral("user"), userMap(user));
    co_await exchange.send(Answer::cbor(out));
}

HttpApi::Awaitable HttpApi::batch(Exchange &exchange)
{
    const QCborMap in = co_await bodyMap(exchange);
    const QString caller = exchange.caller();
    // Pairs the desktop's id with a key made from the session token, and goes to runBatch along
    // with the operations. All parsing is done before the pool is entered, so a batch that fails
    // it costs no worker.
    const ChangeOrigin origin{clientOrigin(exchange), sessionKey(exchange.bearerToken())};
    const std::vector<DocumentOperation> operations = batchwire::parseOperations(in);
    const QString batchId = batchwire::parseBatchId(in);
    const std::vector<DocumentOutcome> outcomes =
        co_await m_blocking.run([&] { return m_documents.runBatch(caller, origin, batchId, operations); });
    co_await exchange.send(Answer::cbor(batchwire::resultsMap(outcomes)));
}

HttpApi::Awaitable HttpApi::list(Exchange &exchange)
{
    const QCborMap in = co_await bodyMap(exchange);
    const QString caller = exchange.caller();
    const QStringList collection = parseCollectionPath(wire::text(in, "collection"));
    const PageRequest page = batchwire::parsePageRequest(in);
    const auto docs = co_await m_blocking.run([&] { return m_documents.list(caller, collection, page); });
    co_await exchange.send(Answer::cbor(documentsMap(docs, false)));
}

HttpApi::Awaitable HttpApi::query(Exchange &exchange)
{
    const QCborMap in = co_await bodyMap(exchange);
    const QString caller = exchange.caller();
    const QString order = wire::text(in, "order");
    // Checked before the comparison below turns it into a bool; otherwise a misspelt value such as
    // "descending" would quietly sort ascending.
    if (order != QLatin1String("asc") && order != QLatin1String("desc"))
        throw ApiError::invalid(QStringLiteral("\"order\" must be \"asc\" or \"desc\""));
    const QStringList collection = parseCollectionPath(wire::text(in, "collection"));
    const QString key = wire::text(in, "key");
    const bool descending = order == QLatin1String("desc");
    const PageRequest page = batchwire::parsePageRequest(in);
    const auto docs =
        co_await m_blocking.run([&] { return m_documents.query(caller, collection, key, descending, page); });
    co_await exchange.send(Answer::cbor(documentsMap(docs, false)));
}

HttpApi::Awaitable HttpApi::userProjects(Exchange &exchange)
{
    const QCborMap in = co_await bodyMap(exchange);
    const QString caller = exchange.caller();
    const QString uid = wire::text(in, "uid");
    // The parsed path is discarded; the call is made for its check alone, which sees the uid "u1"
    // as "users/u1".
    parseDocumentPath(QStringLiteral("users/") + uid);
    const PageRequest page = batchwire::parsePageRequest(in);
    const auto docs = co_await m_blocking.run([&] { return m_documents.userProjects(caller, uid, page); });
    co_await exchange.send(Answer::cbor(documentsMap(docs, true)));
}

HttpApi::Awaitable HttpApi::events(Exchange &exchange)
{
    const QString caller = exchange.caller();
    const QString token = exchange.bearerToken();
    // Header and resume point are read before subscribe, so that a bad value is thrown while an
    // ordinary error answer is still possible and no stream has been opened.
    const QString client = clientOrigin(exchange);
    const std::optional<qint64> after = resumePoint(exchange);
    std::shared_ptr<EventStream> stream =
        co_await m_blocking.run([&] { return m_events.subscribe(caller, token, client, after); });
    co_await http::EventStreamWriter::run(exchange, m_events, std::move(stream));
}

HttpApi::Awaitable HttpApi::upload(Exchange &exchange)
{
    const QString caller = exchange.caller();
    const QString folder = exchange.query("folder");
    const QString name = exchange.query("name");
    const QString contentType = QString::fromStdString(exchange.header("Content-Type"));
    const qint64 announced = qint64(exchange.announcedLength().value_or(0));
    std::unique_ptr<FileService::Writer> writer = co_await m_blocking.run(
        [&] { return m_files.startUpload(caller, folder, name, contentType, announced); });
    const WriterRelease release(m_blocking, writer);
    // The body goes to the writer in pieces of a chunk, each on the blocking pool.
    std::string pending;
    while (true) {
        std::string part = co_await exchange.bodyPart();
        const bool complete = part.empty();
        pending += part;
        // Small parts gather until they fill a chunk, which spares a trip to the pool for each
        // one. With parts of 0.4 chunk the third brings pending to 1.2 chunks and all of it is
        // appended, so a piece can be longer than a chunk. The last piece may be shorter, and an
        // empty body appends nothing.
        if (pending.size() >= std::size_t(FileService::kChunkSize) || (complete && !pending.empty())) {
            co_await m_blocking.run([&] { writer->append(pending.data(), pending.size()); });
            pending.clear();
        }
        if (complete)
            break;
    }
    // finish() refuses a body of any other length than the one announced.
    const auto [file, token] = co_await m_blocking.run([&] { return writer->finish(); });
    QCborMap out = fileMap(file);
    out.insert(QStringLiteral("address"), FileService::downloadPath(file.objectName, token));
    out.insert(QStringLiteral("expiresIn"), qint64(m_files.addressLifetime().count()));
    co_await exchange.send(Answer::cbor(out));
}

HttpApi::Awaitable HttpApi::fileAddress(Exchange &exchange)
{
    const QCborMap in = co_await bodyMap(exchange);
    const QString caller = exchange.caller();
    const QString objectName = wire::text(in, "objectName");
    // The token is issued for this caller and object name, and the address built from it is enough
    // for download, which asks for no session.
    const QString token = co_await m_blocking.run([&] { return m_files.issueToken(caller, objectName); });
    QCborMap out;
    out.insert(QStringLiteral("address"), FileService::downloadPath(objectName, token));
    out.insert(QStringLiteral("expiresIn"), qint64(m_files.addressLifetime().count()));
    co_await exchange.send(Answer::cbor(out));
}

HttpApi::Awaitable HttpApi::fileMetadata(Exchange &exchange)
{
    const QCborMap in = co_await bodyMap(exchange);
    const QString caller = exchange.caller();
    const QString objectName = wire::text(in, "objectName");
    const StoredFile file = co_await m_blocking.run([&] { return m_files.metadata(caller, objectName); });
    co_await exchange.send(Answer::cbor(fileMap(file)));
}

HttpApi::Awaitable HttpApi::download(Exchange &exchange)
{
    // The path holds at least the prefix, since the route matched on it, so substr stays in range.
    // "/v1/files/a/b.png" gives "a/b.png".
    const QString objectName = QString::fromStdString(exchange.path().substr(std::strlen(kDownloadPrefix)));
    const QString token = exchange.query("token");
    const StoredFile file = co_await m_blocking.run([&] { return m_files.openWithToken(objectName, token); });
    const std::uint64_t size = std::uint64_t(file.size);

    const FilePresentation shown = FileService::presentation(file);
    Answer head;
    head.fields.set(bhttp::field::content_type, shown.contentType.toStdString());
    head.fields.set(bhttp::field::content_disposition, shown.contentDisposition().toStdString());
    head.fields.set("X-Content-Type-Options", "nosniff");
    // The address contains a token, so shared caches must not store the answer; the reader's own
    // browser may reuse it for 86400 seconds, a day.
    head.fields.set(bhttp::field::cache_control, "private, max-age=86400");
    head.fields.set(bhttp::field::accept_ranges, "bytes");
    // Both ends are inclusive, so a 1000-byte file spans 0 to 999. An empty file has no last byte,
    // and size - 1 would wrap to a huge number.
    http::ByteRange span{0, size == 0 ? 0 : size - 1};
    const http::RangeRequest range = exchange.hasHeader("Range") ? http::RangeRequest::parse(exchange.header("Range"), size)
                                                                 : http::RangeRequest{};
    if (range.outcome == http::RangeRequest::Outcome::Unsatisfiable) {
        head.status = bhttp::status::range_not_satisfiable;
        // HTTP's form for a range outside the file: the star stands for no range, and the size
        // tells the client what it could ask for.
        head.fields.set(bhttp::field::content_range, "bytes */" + std::to_string(size));
        co_await exchange.send(std::move(head));
        co_return;
    }
    std::uint64_t length = size;
    // An outcome other than Part leaves span and length at the whole file. For bytes 200 to 299 of
    // 1000 the header reads "bytes 200-299/1000" and the length becomes 100.
    if (range.outcome == http::RangeRequest::Outcome::Part) {
        span = range.range;
        length = span.length();
        head.status = bhttp::status::partial_content;
        head.fields.set(bhttp::field::content_range, "bytes " + std::to_string(span.first) + '-'
                                                          + std::to_string(span.last) + '/' + std::to_string(size));
    }
    head.fields.set(bhttp::field::content_length, std::to_string(length));
    co_await exchange.sendHead(std::move(head));
    // One chunk at a time from the database to the socket: memory stays flat
    // whatever the file's size, and a slow reader holds no database connection.
    std::uint64_t offset = span.first;
    std::uint64_t left = length;
    while (left > 0) {
        // At most one chunk, and less for the tail: 2.5 chunks are read as one, one and a half.
        const qint64 want = qint64(std::min<std::uint64_t>(left, std::uint64_t(FileService::kChunkSize)));
        const QByteArray part =
            co_await m_blocking.run([&] { return m_files.readPart(objectName, qint64(offset), want); });
        // The head has already promised length bytes, so the shortfall cannot become an error
        // answer; throwing ends the route. Without the check, left would stay the same and the
        // loop would not end.
        if (part.isEmpty())
            throw std::runtime_error("the stored file ended before its size");
        co_await exchange.sendPart(part.constData(), std::size_t(part.size()));
        // Advances by what came, not by what was asked, so a short read continues where it
        // stopped.
        offset += std::uint64_t(part.size());
        left -= std::min<std::uint64_t>(left, std::uint64_t(part.size()));
    }
}

} // namespace velmo::server

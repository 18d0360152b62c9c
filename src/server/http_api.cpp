#include "http_api.h"

#include "account_service.h"
#include "change_event.h"
#include "api_error.h"
#include "document_paths.h"
#include "document_service.h"
#include "elastic_task_queue.h"
#include "event_hub.h"
#include "file_service.h"
#include "pg_pool.h"
#include "wire.h"

#include "values/cbor_codec.h"

#include <QDebug>

#include <httplib.h>

#include <algorithm>
#include <optional>

namespace velmo::server {

namespace {

using httplib::ContentReader;
using httplib::Request;
using httplib::Response;

void sendMap(Response &res, const QCborMap &map, int status = 200)
{
    res.status = status;
    res.set_content(wire::serialize(map), wire::kContentType);
}

QCborMap errorMap(const ApiError &error)
{
    QCborMap body{{QStringLiteral("error"), error.kind()}, {QStringLiteral("message"), error.message()}};
    if (!error.code().isEmpty())
        body.insert(QStringLiteral("code"), error.code());
    return body;
}

// Runs a handler and turns whatever it throws into an answer that says what went wrong.
template<typename Fn>
void answer(Response &res, Fn fn)
{
    try {
        fn();
        return;
    } catch (const ApiError &error) {
        sendMap(res, errorMap(error), error.status());
        return;
    } catch (const PgError &error) {
        qWarning().noquote() << "database:" << QString::fromUtf8(error.what()).trimmed();
        const ApiError failure = error.connectionLost()
            ? ApiError::unavailable(QStringLiteral("The database cannot be reached"))
            : ApiError(500, kindName(PlatformError::Kind::Internal), QStringLiteral("The database refused the request"));
        sendMap(res, errorMap(failure), failure.status());
    } catch (const PlatformError &error) {
        const ApiError failure = ApiError::from(error);
        sendMap(res, errorMap(failure), failure.status());
    } catch (const std::exception &error) {
        qWarning().noquote() << "request failed:" << error.what();
        const ApiError failure(500, kindName(PlatformError::Kind::Internal), QStringLiteral("The server failed"));
        sendMap(res, errorMap(failure), failure.status());
    }
}

// Refuses a body announced larger than limit before any of it is read.
void checkAnnouncedLength(const Request &req, qint64 limit, const QString &message)
{
    if (!req.has_header("Content-Length"))
        return;
    bool ok = false;
    const qint64 length = QByteArray::fromStdString(req.get_header_value("Content-Length")).toLongLong(&ok);
    if (!ok || length < 0)
        throw ApiError::invalid(QStringLiteral("Content-Length is not a number"));
    if (length > limit)
        throw ApiError::tooLarge(message);
}

// The whole body of a request, at most limit bytes (413 beyond, without reading on).
std::string readBody(const Request &req, const ContentReader &reader, qint64 limit)
{
    checkAnnouncedLength(req, limit, QStringLiteral("The request is too large"));
    std::string body;
    bool tooLarge = false;
    reader([&](const char *data, std::size_t size) {
        if (qint64(body.size() + size) > limit) {
            tooLarge = true;
            return false;
        }
        body.append(data, size);
        return true;
    });
    if (tooLarge)
        throw ApiError::tooLarge(QStringLiteral("The request is too large"));
    return body;
}

QString bearerToken(const Request &req)
{
    const std::string header = req.get_header_value("Authorization");
    static const std::string prefix = "Bearer ";
    if (header.size() <= prefix.size() || header.compare(0, prefix.size(), prefix) != 0)
        return {};
    return QString::fromStdString(header.substr(prefix.size()));
}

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

QCborMap documentsMap(const std::vector<StoredDocument> &docs, bool withPaths)
{
    QCborArray rows;
    for (const StoredDocument &doc : docs) {
        const QString name = withPaths ? doc.collection + QLatin1Char('/') + doc.id : doc.id;
        rows.append(QCborArray{name, doc.data});
    }
    return {{QStringLiteral("documents"), rows}};
}

using Kind = DocumentOperation::Kind;

Kind operationKind(const QString &name)
{
    static const std::pair<const char *, Kind> kNames[] = {
        {"read", Kind::Read},     {"exists", Kind::Exists}, {"replace", Kind::Replace}, {"update", Kind::Update},
        {"merge", Kind::Merge},   {"remove", Kind::Remove}, {"add", Kind::Add},
    };
    for (const auto &[text, kind] : kNames) {
        if (name == QLatin1String(text))
            return kind;
    }
    throw ApiError::invalid(QStringLiteral("Unknown operation \"%1\"").arg(name.left(32)));
}

bool carriesData(Kind kind)
{
    return kind == Kind::Replace || kind == Kind::Update || kind == Kind::Merge || kind == Kind::Add;
}

// The whole batch is checked before any of it runs: one malformed operation
// refuses the request and nothing is stored.
std::vector<DocumentOperation> parseOperations(const QCborMap &body)
{
    const QCborArray items = wire::array(body, "operations");
    if (items.isEmpty())
        throw ApiError::invalid(QStringLiteral("No operations"));
    if (items.size() > HttpApi::kMaxOperations)
        throw ApiError::tooLarge(QStringLiteral("Too many operations in one request"));
    std::vector<DocumentOperation> out;
    out.reserve(std::size_t(items.size()));
    for (const QCborValue &item : items) {
        if (!item.isMap())
            throw ApiError::invalid(QStringLiteral("Every operation must be a map"));
        const QCborMap map = item.toMap();
        DocumentOperation op;
        op.kind = operationKind(wire::text(map, "op"));
        const QString path = wire::text(map, "path");
        op.segments = op.kind == Kind::Add ? parseCollectionPath(path) : parseDocumentPath(path);
        if (carriesData(op.kind)) {
            const QByteArray bytes = wire::bytes(map, "data");
            if (bytes.size() > HttpApi::kMaxDocumentBytes)
                throw ApiError::tooLarge(QStringLiteral("A document is larger than %1 bytes").arg(HttpApi::kMaxDocumentBytes));
            const std::optional<QVariantMap> data = cbor::decode(bytes);
            if (!data)
                throw ApiError::invalid(QStringLiteral("\"data\" must hold one CBOR map"));
            op.data = *data;
            try {
                op.encoded = cbor::encode(op.data);
            } catch (const PlatformError &error) {
                throw ApiError::from(error);
            }
        }
        out.push_back(std::move(op));
    }
    return out;
}

QCborMap outcomeMap(const DocumentOutcome &outcome)
{
    if (outcome.error) {
        QCborMap failed = errorMap(*outcome.error);
        failed.insert(QStringLiteral("status"), outcome.error->status());
        return failed;
    }
    QCborMap ok{{QStringLiteral("exists"), outcome.exists}};
    if (!outcome.data.isNull())
        ok.insert(QStringLiteral("data"), outcome.data);
    if (!outcome.id.isEmpty())
        ok.insert(QStringLiteral("id"), outcome.id);
    return ok;
}

// The requesting desktop's id: printable ASCII without spaces, or "" when absent.
QString clientOrigin(const Request &req)
{
    const std::string origin = req.get_header_value("X-Velmo-Client");
    const bool printable = std::all_of(origin.begin(), origin.end(), [](char c) { return c > 0x20 && c < 0x7f; });
    if (!printable || origin.size() > std::size_t(HttpApi::kMaxOriginLength))
        throw ApiError::invalid(QStringLiteral("X-Velmo-Client must be at most %1 printable characters without spaces")
                                    .arg(HttpApi::kMaxOriginLength));
    return QString::fromLatin1(origin.data(), qsizetype(origin.size()));
}

// Where a returning desktop resumes: Last-Event-ID, else ?after=, else nowhere.
std::optional<qint64> resumePoint(const Request &req)
{
    std::string text;
    if (req.has_header("Last-Event-ID"))
        text = req.get_header_value("Last-Event-ID");
    else if (req.has_param("after"))
        text = req.get_param_value("after");
    else
        return std::nullopt;
    bool ok = false;
    const qint64 seq = QByteArray::fromStdString(text).toLongLong(&ok);
    if (!ok || seq < 0 || text.empty() || text.front() == '+' || text.front() == ' ')
        throw ApiError::invalid(QStringLiteral("The resume point must be a sequence number"));
    return seq;
}

// Writes what the stream has, or a keep-alive once it has had nothing for a
// while; false ends the response (the stream closed, or the desktop went away).
bool pumpEvents(EventStream &stream, std::chrono::milliseconds keepAlive, httplib::DataSink &sink)
{
    const EventStream::Batch batch = stream.take(keepAlive);
    if (batch.closed)
        return false;
    std::string out;
    if (batch.items.empty())
        out = sse::comment("keep-alive");
    for (const EventStream::Item &item : batch.items)
        out += *item.text;
    return sink.write(out.data(), out.size());
}

QCborMap fileMap(const StoredFile &file)
{
    return {{QStringLiteral("objectName"), file.objectName},
            {QStringLiteral("size"), file.size},
            {QStringLiteral("contentType"), file.contentType}};
}

} // namespace

void HttpApi::install(httplib::Server &server)
{
    // Answers for what no route handled (unknown routes, bodies refused by the
    // library) get a short reason like every other failure.
    server.set_error_handler([](const Request &, Response &res) {
        if (!res.body.empty())
            return;
        const QString reason = res.status == 404   ? QStringLiteral("No such route")
                               : res.status == 413 ? QStringLiteral("The request is too large")
                                                   : QStringLiteral("The request was refused");
        const ApiError error(res.status, kindName(res.status == 404 ? PlatformError::Kind::NotFound
                                                                    : PlatformError::Kind::Invalid),
                             reason);
        res.set_content(wire::serialize(errorMap(error)), wire::kContentType);
    });

    server.Get("/health", [this](const Request &, Response &res) {
        try {
            m_pool.read([](PgConnection &db) { db.exec("SELECT 1"); });
            res.set_content("ok\n", "text/plain");
        } catch (const std::exception &) {
            res.status = 503;
            res.set_content("database unreachable\n", "text/plain");
        }
    });

    const auto signedIn = [this](const Request &req) { return m_accounts.authenticate(bearerToken(req)); };
    const auto body = [](const Request &req, const ContentReader &reader) {
        return wire::parseMap(readBody(req, reader, kMaxRequestBytes));
    };

    server.Post("/v1/auth/sign-up", [this, body](const Request &req, Response &res, const ContentReader &reader) {
        answer(res, [&] {
            const QCborMap in = body(req, reader);
            sendMap(res, sessionMap(m_accounts.signUp(wire::text(in, "email"), wire::text(in, "password"))));
        });
    });
    server.Post("/v1/auth/sign-in", [this, body](const Request &req, Response &res, const ContentReader &reader) {
        answer(res, [&] {
            const QCborMap in = body(req, reader);
            sendMap(res, sessionMap(m_accounts.signIn(wire::text(in, "email"), wire::text(in, "password"),
                                                      QString::fromStdString(req.remote_addr))));
        });
    });
    server.Post("/v1/auth/google", [this, body](const Request &req, Response &res, const ContentReader &reader) {
        answer(res, [&] {
            const QCborMap in = body(req, reader);
            sendMap(res, sessionMap(m_accounts.signInWithGoogle(wire::text(in, "accessToken"),
                                                                QString::fromStdString(req.remote_addr))));
        });
    });
    server.Post("/v1/auth/sign-out", [this](const Request &req, Response &res, const ContentReader &reader) {
        answer(res, [&] {
            readBody(req, reader, kMaxRequestBytes);
            m_accounts.signOut(bearerToken(req));
            sendMap(res, QCborMap());
        });
    });
    server.Get("/v1/auth/session", [this, signedIn](const Request &req, Response &res) {
        answer(res, [&] { sendMap(res, {{QStringLiteral("user"), userMap(m_accounts.user(signedIn(req)))}}); });
    });

    server.Post("/v1/documents/batch", [this, body, signedIn](const Request &req, Response &res, const ContentReader &reader) {
        answer(res, [&] {
            const QCborMap in = body(req, reader);
            const QString caller = signedIn(req);
            const ChangeOrigin origin{clientOrigin(req), sessionKey(bearerToken(req))};
            const std::vector<DocumentOperation> operations = parseOperations(in);
            QCborArray results;
            for (const DocumentOutcome &outcome : m_documents.runBatch(caller, origin, QString(), operations))
                results.append(outcomeMap(outcome));
            sendMap(res, {{QStringLiteral("results"), results}});
        });
    });
    server.Post("/v1/documents/list", [this, body, signedIn](const Request &req, Response &res, const ContentReader &reader) {
        answer(res, [&] {
            const QCborMap in = body(req, reader);
            const QString caller = signedIn(req);
            sendMap(res, documentsMap(m_documents.list(caller, parseCollectionPath(wire::text(in, "collection"))), false));
        });
    });
    server.Post("/v1/documents/query", [this, body, signedIn](const Request &req, Response &res, const ContentReader &reader) {
        answer(res, [&] {
            const QCborMap in = body(req, reader);
            const QString caller = signedIn(req);
            const QString order = wire::text(in, "order");
            if (order != QLatin1String("asc") && order != QLatin1String("desc"))
                throw ApiError::invalid(QStringLiteral("\"order\" must be \"asc\" or \"desc\""));
            const auto docs = m_documents.query(caller, parseCollectionPath(wire::text(in, "collection")),
                                                wire::text(in, "key"), order == QLatin1String("desc"));
            sendMap(res, documentsMap(docs, false));
        });
    });
    server.Post("/v1/documents/user-projects",
                [this, body, signedIn](const Request &req, Response &res, const ContentReader &reader) {
                    answer(res, [&] {
                        const QCborMap in = body(req, reader);
                        const QString caller = signedIn(req);
                        const QString uid = wire::text(in, "uid");
                        parseDocumentPath(QStringLiteral("users/") + uid);
                        sendMap(res, documentsMap(m_documents.userProjects(caller, uid), true));
                    });
                });

    server.Get("/v1/events", [this](const Request &req, Response &res) {
        answer(res, [&] {
            const QString token = bearerToken(req);
            const QString caller = m_accounts.authenticate(token);
            const std::shared_ptr<EventStream> stream = m_events.subscribe(caller, token, resumePoint(req));
            EventHub *events = &m_events;
            const std::chrono::milliseconds keepAlive = events->keepAlive();
            // The thread serving this connection stays with the stream: another
            // takes its place for the other desktops' requests meanwhile.
            auto longTask = std::make_shared<std::unique_ptr<ElasticTaskQueue::LongTask>>();
            res.set_header("Cache-Control", "no-store");
            res.set_chunked_content_provider(
                "text/event-stream",
                [stream, keepAlive, longTask](std::size_t, httplib::DataSink &sink) {
                    if (!*longTask)
                        *longTask = std::make_unique<ElasticTaskQueue::LongTask>();
                    return pumpEvents(*stream, keepAlive, sink);
                },
                [events, stream, longTask](bool) {
                    events->unsubscribe(stream);
                    longTask->reset();
                });
        });
    });

    server.Post("/v1/files", [this, signedIn](const Request &req, Response &res, const ContentReader &reader) {
        const qint64 limit = m_config.uploadLimitBytes;
        bool bodyRead = false;
        answer(res, [&] {
            checkAnnouncedLength(req, limit, QStringLiteral("The file is larger than the server accepts"));
            if (!req.has_header("Content-Length"))
                throw ApiError(411, kindName(PlatformError::Kind::Invalid),
                               QStringLiteral("An upload must announce its length (Content-Length)"));
            const QString caller = signedIn(req);
            std::unique_ptr<FileService::Writer> writer =
                m_files.startUpload(caller, QString::fromStdString(req.get_param_value("folder")),
                                    QString::fromStdString(req.get_param_value("name")),
                                    QString::fromStdString(req.get_header_value("Content-Type")),
                                    QByteArray::fromStdString(req.get_header_value("Content-Length")).toLongLong());
            std::exception_ptr failure;
            qint64 received = 0;
            bodyRead = true;
            reader([&](const char *data, std::size_t size) {
                received += qint64(size);
                if (failure)
                    return received <= limit; // read on to the end of the body, within reason
                try {
                    writer->append(data, size);
                } catch (...) {
                    failure = std::current_exception();
                }
                return !failure || received <= limit;
            });
            if (failure)
                std::rethrow_exception(failure);
            const auto [file, token] = writer->finish();
            QCborMap out = fileMap(file);
            out.insert(QStringLiteral("address"), FileService::downloadPath(file.objectName, token));
            out.insert(QStringLiteral("expiresIn"), qint64(m_files.addressLifetime().count()));
            sendMap(res, out);
        });
        // Refused before its body was read (no session, a bad folder): read it
        // now, or the connection would take the rest of it for the next request.
        if (!bodyRead && res.status != 413) {
            qint64 skipped = 0;
            reader([&skipped, limit](const char *, std::size_t size) {
                skipped += qint64(size);
                return skipped <= limit;
            });
        }
    });
    server.Post("/v1/files/address", [this, body, signedIn](const Request &req, Response &res, const ContentReader &reader) {
        answer(res, [&] {
            const QCborMap in = body(req, reader);
            const QString caller = signedIn(req);
            const QString objectName = wire::text(in, "objectName");
            const QString token = m_files.issueToken(caller, objectName);
            sendMap(res, {{QStringLiteral("address"), FileService::downloadPath(objectName, token)},
                          {QStringLiteral("expiresIn"), qint64(m_files.addressLifetime().count())}});
        });
    });
    server.Post("/v1/files/metadata", [this, body, signedIn](const Request &req, Response &res, const ContentReader &reader) {
        answer(res, [&] {
            const QCborMap in = body(req, reader);
            const QString caller = signedIn(req);
            sendMap(res, fileMap(m_files.metadata(caller, wire::text(in, "objectName"))));
        });
    });
    server.Get(R"(/v1/files/(.+))", [this](const Request &req, Response &res) {
        answer(res, [&] {
            const QString objectName = QString::fromStdString(req.matches[1]);
            const StoredFile file = m_files.openWithToken(objectName, QString::fromStdString(req.get_param_value("token")));
            const FilePresentation shown = FileService::presentation(file);
            res.set_header("X-Content-Type-Options", "nosniff");
            res.set_header("Content-Disposition", shown.contentDisposition().toStdString());
            res.set_header("Cache-Control", "private, max-age=86400");
            const std::string type = shown.contentType.toStdString();
            if (file.size == 0) {
                res.set_content("", type);
                return;
            }
            FileService *files = &m_files;
            res.set_content_provider(std::size_t(file.size), type,
                                     [files, objectName](std::size_t offset, std::size_t length, httplib::DataSink &sink) {
                                         try {
                                             const QByteArray part = files->readPart(objectName, qint64(offset), qint64(length));
                                             return !part.isEmpty() && sink.write(part.constData(), std::size_t(part.size()));
                                         } catch (const std::exception &error) {
                                             qWarning().noquote() << "download broke off:" << error.what();
                                             return false;
                                         }
                                     });
        });
    });
}

} // namespace velmo::server

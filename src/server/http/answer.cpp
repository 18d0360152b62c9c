/*
 * Builds HTTP answers and writes out their heads. Errors take one path: forCurrentException()
 * turns the exception into an ApiError, error() pairs its status with errorMap(), and cbor()
 * serializes the map.
 */
#include "answer.h"

#include "api_error.h"
#include "pg_connection.h"
#include "wire.h"

#include <QDebug>

namespace velmo::server::http {

QCborMap errorMap(const ApiError &error)
{
    QCborMap body{{QStringLiteral("error"), error.kind()}, {QStringLiteral("message"), error.message()}};
    if (!error.code().isEmpty())
        body.insert(QStringLiteral("code"), error.code());
    return body;
}

Answer Answer::cbor(const QCborMap &map, bhttp::status status)
{
    Answer answer;
    answer.status = status;
    answer.fields.set(bhttp::field::content_type, wire::kContentType);
    answer.body = wire::serialize(map);
    return answer;
}

Answer Answer::text(bhttp::status status, std::string body)
{
    Answer answer;
    answer.status = status;
    answer.fields.set(bhttp::field::content_type, "text/plain");
    answer.body = std::move(body);
    return answer;
}

Answer Answer::error(const ApiError &error)
{
    return cbor(errorMap(error), bhttp::int_to_status(unsigned(error.status())));
}

// Call it only inside a catch block: the bare throw ends the process when no exception is being
// handled. An exception that matches none of the handlers leaves this function.
Answer Answer::forCurrentException()
{
    try {
        throw;
    } catch (const ApiError &failure) {
        return error(failure);
    } catch (const PgError &failure) {
        // The database's own text goes to the log only; the client gets a fixed message, 503 for a
        // lost connection and 500 otherwise.
        qWarning().noquote() << "database:" << QString::fromUtf8(failure.what()).trimmed();
        return error(failure.connectionLost()
                         ? ApiError::unavailable(QStringLiteral("The database cannot be reached"))
                         : ApiError(500, kindName(PlatformError::Kind::Internal),
                                    QStringLiteral("The database refused the request")));
    } catch (const PlatformError &failure) {
        return error(ApiError::from(failure));
    } catch (const std::exception &failure) {
        qWarning().noquote() << "request failed:" << failure.what();
        return error(ApiError(500, kindName(PlatformError::Kind::Internal), QStringLiteral("The server failed")));
    }
}

// Writes just the fields that were set and derives nothing from body, so a Content-Length has to
// be in fields already. A status of ok starts the head with "HTTP/1.1 200 OK".
std::string Answer::head() const
{
    std::string out = "HTTP/1.1 ";
    out += std::to_string(unsigned(status));
    out += ' ';
    const auto reason = bhttp::obsolete_reason(status);
    out.append(reason.data(), reason.size());
    out += "\r\n";
    for (const auto &field : fields) {
        const auto name = field.name_string();
        const auto value = field.value();
        out.append(name.data(), name.size());
        out += ": ";
        out.append(value.data(), value.size());
        out += "\r\n";
    }
    out += "\r\n";
    return out;
}

} // namespace velmo::server::http

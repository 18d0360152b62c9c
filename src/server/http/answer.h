#pragma once

#include <boost/beast/http/fields.hpp>
#include <boost/beast/http/status.hpp>

#include <QCborMap>

#include <string>

namespace velmo::server {
class ApiError;
}

namespace velmo::server::http {

namespace bhttp = boost::beast::http;

// A response: its status, its header fields and, unless it is the head of a
// streamed body, its whole body.
struct Answer {
    bhttp::status status = bhttp::status::ok;
    bhttp::fields fields;
    std::string body;

    // A CBOR map (the API's bodies).
    static Answer cbor(const QCborMap &map, bhttp::status status = bhttp::status::ok);
    static Answer text(bhttp::status status, std::string body);
    // {error: kind, message, code?} with the error's status.
    static Answer error(const ApiError &error);
    // The answer for the exception being handled: what an ApiError, a database
    // or a platform error says, or a plain 500 that tells nothing of the inside.
    static Answer forCurrentException();

    // The status line and the header fields, ending with the empty line.
    std::string head() const;
};

// The body of an error answer.
QCborMap errorMap(const ApiError &error);

} // namespace velmo::server::http

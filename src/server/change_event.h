#pragma once

#include <QByteArray>
#include <QString>

#include <string>

namespace velmo::server {

// One row of the change log: a document of one user's tree written or removed
// by a committed batch.
struct ChangeEvent {
    qint64 seq = 0;
    QString owner;       // the uid whose tree holds the document
    QString path;        // the document's path
    bool removed = false;
    QString origin;      // the X-Velmo-Client of the request that made it, or ""
    QByteArray document; // the stored CBOR map after the write (empty when removed)
    // The sessionKey of the request that made it, as the log keeps it (empty
    // for rows older than the column, and in the batch that makes the rows).
    QByteArray session = {};
};

// Who made a change: the desktop's id as its request gave it, and the session the
// server authenticated the request by (the hash of its token, never the token).
// A stream is described the same way: who is reading it.
struct ChangeOrigin {
    QString client;
    QByteArray session;
};

// Whether the reader of a stream made this change itself: the same session and
// the same desktop id, which must not be empty. Only then does the event name
// its origin; every other reader gets "" and applies the change. The id alone
// proves nothing: any client may send any id.
bool isOwnChange(const ChangeEvent &event, const ChangeOrigin &reader);

// A session's key in the change log: a keyless hash of its token.
QByteArray sessionKey(const QString &token);

// The text/event-stream forms a desktop reads.
namespace sse {

// "id: <seq>\nevent: change\ndata: {document, kind, origin, path}\n\n"; the
// document travels as the base64 of its stored CBOR map. origin is the event's
// own when the reader made the change (ownChange), else "".
std::string change(const ChangeEvent &event, bool ownChange);
// "id: <seq>\nevent: reset\ndata: {}\n\n": the desktop reloads what it shows.
std::string reset(qint64 seq);
// ": <text>\n\n", which readers skip.
std::string comment(const std::string &text);

} // namespace sse

} // namespace velmo::server

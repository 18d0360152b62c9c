#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

namespace velmo {

// One event of a text/event-stream: its type ("message" when none was named),
// its id (null when the event set none) and its data lines joined by "\n".
struct StreamEvent {
    QString type;
    QString id;
    QString data;
    bool operator==(const StreamEvent &) const = default;
};

// Reads a text/event-stream as it arrives, in pieces cut anywhere (inside a
// line, between "\r" and "\n"). Comments are handed out separately: the
// server's first line says where the stream stands.
//
// What the parser holds is bounded whatever the server sends: an event whose
// lines together pass kMaxEventBytes (a change carries one document of at most
// 1 MiB, as base64 in JSON) is handed out with its type and id but no data, so
// that it reads as a change that could not be read; a comment line that long is
// dropped.
class EventStreamParser {
public:
    static constexpr qsizetype kMaxEventBytes = 4 * 1024 * 1024;

    // Adds bytes; returns the events they completed, in order.
    QList<StreamEvent> feed(const QByteArray &bytes);
    // The text of the comment lines read so far (without the leading ":"), taken.
    QStringList takeComments();

private:
    // Adds a piece of the current line (kept only while within the bound).
    void take(QByteArrayView piece);
    void endLine();
    void line(const QByteArray &text);

    QByteArray m_buffer;
    bool m_skipNewline = false; // the last piece ended with "\r"
    bool m_lineTooLong = false; // the current line passed the bound; the rest of it is skipped
    bool m_overlongComment = false;
    bool m_oversized = false; // a field of the current event passed the bound
    qsizetype m_eventBytes = 0; // the current event's field lines so far
    QString m_type;
    QString m_id;
    QStringList m_data;
    bool m_hasData = false;
    QList<StreamEvent> m_ready;
    QStringList m_comments;
};

} // namespace velmo

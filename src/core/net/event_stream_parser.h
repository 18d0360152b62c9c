#pragma once

#include <QByteArray>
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
class EventStreamParser {
public:
    // Adds bytes; returns the events they completed, in order.
    QList<StreamEvent> feed(const QByteArray &bytes);
    // The text of the comment lines read so far (without the leading ":"), taken.
    QStringList takeComments();

private:
    void line(const QByteArray &text);

    QByteArray m_buffer;
    bool m_skipNewline = false; // the last piece ended with "\r"
    QString m_type;
    QString m_id;
    QStringList m_data;
    bool m_hasData = false;
    QList<StreamEvent> m_ready;
    QStringList m_comments;
};

} // namespace velmo

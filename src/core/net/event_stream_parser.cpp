#include "net/event_stream_parser.h"

#include <utility>

namespace velmo {

QList<StreamEvent> EventStreamParser::feed(const QByteArray &bytes)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (m_skipNewline) {
            m_skipNewline = false;
            if (c == '\n') {
                start = i + 1;
                continue;
            }
        }
        if (c != '\n' && c != '\r')
            continue;
        take(QByteArrayView(bytes.constData() + start, i - start));
        endLine();
        start = i + 1;
        m_skipNewline = c == '\r';
    }
    take(QByteArrayView(bytes.constData() + start, bytes.size() - start));
    return std::exchange(m_ready, {});
}

QStringList EventStreamParser::takeComments()
{
    return std::exchange(m_comments, {});
}

void EventStreamParser::take(QByteArrayView piece)
{
    if (m_lineTooLong || piece.isEmpty())
        return;
    if (piece.size() > kMaxEventBytes - m_eventBytes - m_buffer.size()) {
        // Nothing of this line is kept: it would make the event larger than any
        // the server sends.
        m_lineTooLong = true;
        m_overlongComment = (m_buffer.isEmpty() ? piece.front() : m_buffer.front()) == ':';
        m_buffer.clear();
        return;
    }
    m_buffer.append(piece);
}

void EventStreamParser::endLine()
{
    if (std::exchange(m_lineTooLong, false)) {
        // An overlong comment is dropped; an overlong field spoils its event,
        // which is handed out without data (a change that cannot be read).
        if (!m_overlongComment)
            m_oversized = true;
        return;
    }
    line(m_buffer);
    m_buffer.clear();
}

void EventStreamParser::line(const QByteArray &text)
{
    if (text.isEmpty()) { // the blank line that ends an event
        if (m_hasData || m_oversized) {
            StreamEvent event;
            event.type = m_type.isEmpty() ? QStringLiteral("message") : m_type;
            event.id = m_id;
            if (!m_oversized)
                event.data = m_data.join(QLatin1Char('\n'));
            m_ready.append(std::move(event));
        }
        m_type.clear();
        m_id.clear();
        m_data.clear();
        m_hasData = false;
        m_oversized = false;
        m_eventBytes = 0;
        return;
    }
    if (text.startsWith(':')) {
        m_comments.append(QString::fromUtf8(text.mid(1)).trimmed());
        return;
    }
    const qsizetype colon = text.indexOf(':');
    const QByteArray field = colon < 0 ? text : text.left(colon);
    QByteArray value = colon < 0 ? QByteArray() : text.mid(colon + 1);
    if (value.startsWith(' '))
        value.remove(0, 1);
    if (field == "event") {
        m_type = QString::fromUtf8(value);
    } else if (field == "data") {
        m_data.append(QString::fromUtf8(value));
        m_hasData = true;
    } else if (field == "id") {
        if (!value.contains('\0'))
            m_id = QString::fromUtf8(value);
    } else {
        return; // "retry" and unknown fields: the client keeps its own pace.
    }
    // Every field line counts towards the event's bound, a repeated one too.
    m_eventBytes += text.size() + 1;
}

} // namespace velmo

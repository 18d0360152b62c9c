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
        m_buffer.append(bytes.constData() + start, i - start);
        line(m_buffer);
        m_buffer.clear();
        start = i + 1;
        m_skipNewline = c == '\r';
    }
    m_buffer.append(bytes.constData() + start, bytes.size() - start);
    return std::exchange(m_ready, {});
}

QStringList EventStreamParser::takeComments()
{
    return std::exchange(m_comments, {});
}

void EventStreamParser::line(const QByteArray &text)
{
    if (text.isEmpty()) { // the blank line that ends an event
        if (m_hasData) {
            StreamEvent event;
            event.type = m_type.isEmpty() ? QStringLiteral("message") : m_type;
            event.id = m_id;
            event.data = m_data.join(QLatin1Char('\n'));
            m_ready.append(std::move(event));
        }
        m_type.clear();
        m_id.clear();
        m_data.clear();
        m_hasData = false;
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
    }
    // "retry" and unknown fields: the client keeps its own pace.
}

} // namespace velmo

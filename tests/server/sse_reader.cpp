/*
 * Reads a server-sent event stream from a raw socket in stages: bytes are collected, the head is
 * parsed, chunk framing is taken off, the text is cut into lines, and lines are gathered into
 * events. Each stage keeps its unfinished rest in a member, so the data may be split between reads
 * at any byte. A body that is not chunked skips the later stages and is kept as it came. Socket
 * signals drive all of it, so the Qt event loop has to run for anything to arrive.
 */
#include "sse_reader.h"

#include "values/cbor_codec.h"

#include <QJsonDocument>

namespace velmo::test {

QJsonObject SseReader::Event::json() const
{
    // Data that is not a JSON object gives an empty object, not an error.
    return QJsonDocument::fromJson(data).object();
}

QVariantMap SseReader::Event::document() const
{
    const QByteArray stored = QByteArray::fromBase64(json().value(QStringLiteral("document")).toString().toLatin1());
    return cbor::decode(stored).value_or(QVariantMap());
}

SseReader::SseReader(const QUrl &server, const Options &options, QObject *parent) : QObject(parent)
{
    QByteArray request = "GET /v1/events";
    if (!options.query.isEmpty())
        request += '?' + options.query.toUtf8();
    request += " HTTP/1.1\r\nHost: " + server.host().toUtf8() + ':' + QByteArray::number(server.port())
        + "\r\nAccept: text/event-stream\r\n";
    if (!options.token.isEmpty())
        request += "Authorization: Bearer " + options.token.toUtf8() + "\r\n";
    // Unlike the token, a client that is set but empty still sends its header.
    if (options.client)
        request += "X-Velmo-Client: " + options.client->toUtf8() + "\r\n";
    if (options.lastEventId)
        request += "Last-Event-ID: " + QByteArray::number(*options.lastEventId) + "\r\n";
    request += "\r\n";
    // The request is captured by value because the connection is made after the constructor has
    // returned.
    connect(&m_socket, &QTcpSocket::connected, this, [this, request] { m_socket.write(request); });
    connect(&m_socket, &QTcpSocket::readyRead, this, &SseReader::readSome);
    connect(&m_socket, &QTcpSocket::disconnected, this, [this] {
        // Picks up bytes that came just before the end, so that they are parsed before m_closed is
        // set.
        readSome();
        m_closed = true;
    });
    connect(&m_socket, &QTcpSocket::errorOccurred, this, [this] { m_closed = true; });
    m_socket.connectToHost(server.host(), quint16(server.port()));
}

QByteArray SseReader::header(const QByteArray &name) const
{
    for (const auto &[key, value] : m_headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

void SseReader::close()
{
    m_socket.abort();
    m_closed = true;
}

void SseReader::pause()
{
    m_paused = true;
    // The limit is what makes the pause felt: once Qt's buffer is full it stops taking bytes from
    // the system, and TCP holds the server back. With no limit Qt would go on buffering.
    m_socket.setReadBufferSize(16 * 1024);
}

void SseReader::resume()
{
    m_paused = false;
    m_socket.setReadBufferSize(0);
    // Bytes that arrived during the pause may not raise readyRead again, so they are fetched here.
    readSome();
}

void SseReader::readSome()
{
    if (m_paused)
        return;
    if (m_socket.isOpen())
        m_buffer += m_socket.readAll();
    if (!m_headRead && !readHead())
        return;
    if (m_chunked) {
        readChunks();
    } else {
        m_plainBody += m_buffer;
        m_buffer.clear();
    }
}

bool SseReader::readHead()
{
    const qsizetype end = m_buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return false;
    const QList<QByteArray> lines = m_buffer.left(end).split('\n');
    const QList<QByteArray> statusLine = lines.value(0).trimmed().split(' ');
    // "HTTP/1.1 200 OK" gives 200; a line without a second word gives 0.
    m_status = statusLine.value(1).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            m_headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
    }
    m_chunked = header("Transfer-Encoding").toLower() == "chunked";
    m_buffer.remove(0, end + 4);
    m_headRead = true;
    return true;
}

// Takes chunks apart as far as the buffer allows. For "5\r\nhello\r\n", m_chunkLeft goes from -1
// to 5, to 0 after the text, and back to -1 after the CRLF. Sizes are hexadecimal, so "1a" means
// 26 bytes. The closing chunk of size 0 takes the same path with no text.
void SseReader::readChunks()
{
    qsizetype at = 0;
    while (at < m_buffer.size()) {
        if (m_chunkLeft < 0) {
            const qsizetype lineEnd = m_buffer.indexOf("\r\n", at);
            if (lineEnd < 0)
                break;
            bool ok = false;
            m_chunkLeft = m_buffer.mid(at, lineEnd - at).trimmed().toLongLong(&ok, 16);
            if (!ok)
                m_chunkLeft = 0;
            at = lineEnd + 2;
            continue;
        }
        // The chunk's bytes, then its closing CRLF.
        const qsizetype take = std::min<qsizetype>(m_chunkLeft, m_buffer.size() - at);
        readStreamText(m_buffer.constData() + at, take);
        at += take;
        m_chunkLeft -= take;
        if (m_chunkLeft > 0)
            break;
        if (m_buffer.size() - at < 2)
            break; // the CRLF has not come yet: this chunk is done, read it then
        at += 2;
        m_chunkLeft = -1;
    }
    m_buffer.remove(0, at);
}

// Chunks need not end where lines do, so the part after the last newline waits in m_text for the
// next one.
void SseReader::readStreamText(const char *data, qsizetype size)
{
    m_text.append(data, size);
    qsizetype start = 0;
    for (qsizetype newline = m_text.indexOf('\n', start); newline >= 0; newline = m_text.indexOf('\n', start)) {
        dispatchLine(m_text.mid(start, newline - start));
        start = newline + 1;
    }
    m_text.remove(0, start);
}

void SseReader::dispatchLine(const QByteArray &rawLine)
{
    const QByteArray line = rawLine.endsWith('\r') ? rawLine.chopped(1) : rawLine;
    if (line.isEmpty()) {
        // A block with neither data nor type, such as a lone id, is dropped at its blank line.
        if (m_pendingHasData || !m_pending.type.isEmpty()) {
            if (m_pending.type.isEmpty())
                m_pending.type = QStringLiteral("message");
            m_events.push_back(m_pending);
            if (onEvent)
                onEvent(m_events.back());
        }
        m_pending = Event();
        m_pendingHasData = false;
        return;
    }
    if (line.startsWith(':')) {
        m_comments.append(line.mid(1).trimmed());
        return;
    }
    const qsizetype colon = line.indexOf(':');
    const QByteArray field = colon < 0 ? line : line.left(colon);
    QByteArray value = colon < 0 ? QByteArray() : line.mid(colon + 1);
    // Only one space belongs to the syntax: "data:  x" keeps the second one.
    if (value.startsWith(' '))
        value.remove(0, 1);
    if (field == "event") {
        m_pending.type = QString::fromUtf8(value);
    } else if (field == "id") {
        m_pending.id = value.toLongLong();
    } else if (field == "data") {
        // The flag is used rather than the data's length, so an empty first line counts: "data:"
        // and then "data: x" give "\nx".
        if (m_pendingHasData)
            m_pending.data += '\n';
        m_pending.data += value;
        m_pendingHasData = true;
    }
}

} // namespace velmo::test

#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <QVariantMap>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

namespace velmo::test {

// A plain HTTP/1.1 client of GET /v1/events over loopback: sends the request,
// reads the status, the headers and the chunked body as it arrives, and splits
// it into server-sent events and comments. Everything it has read stays
// available; tests wait on what it has read (waitUntil).
class SseReader : public QObject {
public:
    struct Event {
        QString type;     // "change", "reset"
        qint64 id = -1;   // the "id:" field, -1 when absent
        QByteArray data;  // the "data:" lines joined with '\n'
        QJsonObject json() const;
        // The document of a "written" change: its stored CBOR map decoded.
        QVariantMap document() const;
    };

    struct Options {
        QString token;                       // no Authorization header when empty
        std::optional<qint64> lastEventId;   // sent as Last-Event-ID
        QString query;                       // appended to the path ("after=5")
        std::optional<QString> client = std::nullopt; // sent as X-Velmo-Client
    };

    SseReader(const QUrl &server, const Options &options, QObject *parent = nullptr);

    int status() const { return m_status; }
    QByteArray header(const QByteArray &name) const; // "" when absent; names compare without case
    const std::vector<Event> &events() const { return m_events; }
    const QList<QByteArray> &comments() const { return m_comments; }
    // The connection ended (either side).
    bool isClosed() const { return m_closed; }
    // The body of an answer that was not a stream (an error's CBOR map).
    const QByteArray &plainBody() const { return m_plainBody; }

    // Called for every event as it is read (the benchmark counts them there).
    std::function<void(const Event &)> onEvent;

    void close();
    // Stops reading from the connection (past a small buffer), as a desktop that
    // hangs would, and goes on again.
    void pause();
    void resume();

private:
    void readSome();
    bool readHead();
    void readChunks();
    void readStreamText(const char *data, qsizetype size);
    void dispatchLine(const QByteArray &line);

    QTcpSocket m_socket;
    QByteArray m_buffer;     // bytes not parsed yet
    QByteArray m_text;       // stream text not split into lines yet
    bool m_headRead = false;
    bool m_chunked = false;
    qint64 m_chunkLeft = -1; // bytes left in the current chunk; -1: a size line comes next
    int m_status = 0;
    QList<std::pair<QByteArray, QByteArray>> m_headers;
    Event m_pending;
    bool m_pendingHasData = false;
    std::vector<Event> m_events;
    QList<QByteArray> m_comments;
    QByteArray m_plainBody;
    bool m_closed = false;
    bool m_paused = false;
};

} // namespace velmo::test

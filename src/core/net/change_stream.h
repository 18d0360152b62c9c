#pragma once

#include "net/event_stream_parser.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <memory>

class QNetworkReply;

namespace velmo {

class ApiClient;
class ChangeFeed;

// The desktop's end of the server's change stream (GET /v1/events): one
// long-lived text/event-stream response per signed-in session, read as it
// arrives. Each change another desktop made is published on the feed, once and
// in order; this desktop's own changes (origin == the client id) are passed over.
//
// It follows the session: a token starts the stream, a new token (another
// sign-in) starts over from the server's present, sign-out ends it without a
// word. A stream that drops, or on which nothing has arrived for silenceLimit
// (the server's keep-alives stopped: a sleep, a dead route), is opened again
// after a growing pause, resuming after the last change handled, so nothing is
// missed and nothing told twice. A 401 ends the session as any request's does.
class ChangeStream : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kFirstRetry{250};
    static constexpr std::chrono::milliseconds kLongestRetry{15000};
    // Three keep-alives (every 15 s) missed.
    static constexpr std::chrono::milliseconds kSilenceLimit{45000};

    ChangeStream(std::shared_ptr<ApiClient> api, ChangeFeed *feed, QObject *parent = nullptr);
    ~ChangeStream() override;

    // The sequence number of the last change handled (or of the server's present
    // when the stream started); 0 before the first connection.
    qint64 lastSeq() const { return m_lastSeq; }
    // The server has said the stream is open and where it stands.
    bool isLive() const { return m_live; }
    void setSilenceLimit(std::chrono::milliseconds limit) { m_silenceLimit = limit; }

Q_SIGNALS:
    // The stream is open (the server's ready line arrived).
    void live();
    // The stream dropped; it is opened again after a pause.
    void dropped();

private:
    void followSession();
    void open();
    void close();
    void read();
    void finished();
    void handle(const StreamEvent &event);
    void retryLater();

    const std::shared_ptr<ApiClient> m_api;
    const QPointer<ChangeFeed> m_feed;
    QPointer<QNetworkReply> m_reply;
    EventStreamParser m_parser;
    QTimer m_retry;
    std::chrono::milliseconds m_retryDelay = kFirstRetry;
    std::chrono::milliseconds m_silenceLimit = kSilenceLimit;
    QString m_token; // the session the stream belongs to
    qint64 m_lastSeq = 0;
    // Whether m_lastSeq is a real position (the server's "ready", or an event).
    bool m_positionKnown = false;
    bool m_live = false;
};

} // namespace velmo

#include "net/change_stream.h"

#include "net/api_client.h"
#include "net/change_event_wire.h"
#include "store/change_feed.h"

#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>

namespace velmo {

namespace {

Q_LOGGING_CATEGORY(lcChanges, "velmo.changes")

const QString kEventsRoute = QStringLiteral("/v1/events");
const QLatin1String kReadyComment("ready ");

} // namespace

ChangeStream::ChangeStream(std::shared_ptr<ApiClient> api, ChangeFeed *feed, QObject *parent)
    : QObject(parent), m_api(std::move(api)), m_feed(feed)
{
    Q_ASSERT(m_api);
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &ChangeStream::open);
    connect(m_api.get(), &ApiClient::sessionChanged, this, &ChangeStream::followSession);
    followSession();
}

ChangeStream::~ChangeStream()
{
    close();
}

void ChangeStream::followSession()
{
    const QString token = m_api->sessionToken();
    if (token == m_token)
        return;
    close();
    m_token = token;
    // Another session: from the server's present, once the server says where that is.
    m_lastSeq = 0;
    m_positionKnown = false;
    m_retryDelay = kFirstRetry;
    if (!m_token.isEmpty())
        m_retry.start(0); // once the sign-in that set the token has finished its turn
}

void ChangeStream::open()
{
    if (m_token.isEmpty() || m_token != m_api->sessionToken())
        return;
    close();
    QNetworkRequest request = m_api->request(kEventsRoute);
    request.setRawHeader("Accept", "text/event-stream");
    request.setRawHeader("Cache-Control", "no-store");
    // Nothing moving for this long ends the reply: the keep-alives have stopped.
    request.setTransferTimeout(int(m_silenceLimit.count()));
    // Sent as soon as the position is known, 0 included (a new server's start):
    // without it the server would resume from its present and skip what was missed.
    if (m_positionKnown)
        request.setRawHeader("Last-Event-ID", QByteArray::number(m_lastSeq));
    m_parser = EventStreamParser();
    QNetworkReply *reply = m_api->network()->get(request);
    m_reply = reply;
    connect(reply, &QNetworkReply::readyRead, this, &ChangeStream::read);
    connect(reply, &QNetworkReply::finished, this, &ChangeStream::finished);
}

void ChangeStream::close()
{
    m_retry.stop();
    m_live = false;
    if (QNetworkReply *reply = m_reply.data()) {
        m_reply.clear();
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void ChangeStream::read()
{
    QNetworkReply *reply = m_reply.data();
    if (!reply || sender() != reply)
        return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200)
        return; // told when the reply finishes
    const QList<StreamEvent> events = m_parser.feed(reply->readAll());
    for (const QString &comment : m_parser.takeComments()) {
        if (!comment.startsWith(kReadyComment))
            continue;
        bool ok = false;
        const qint64 newest = comment.mid(kReadyComment.size()).trimmed().toLongLong(&ok);
        if (ok && !m_positionKnown) {
            m_lastSeq = newest;
            m_positionKnown = true;
        }
        if (!m_live) {
            m_live = true;
            m_retryDelay = kFirstRetry;
            Q_EMIT live();
        }
    }
    for (const StreamEvent &event : events) {
        if (m_reply != reply)
            return; // a receiver signed out meanwhile
        handle(event);
    }
}

void ChangeStream::handle(const StreamEvent &event)
{
    bool ok = false;
    const qint64 seq = event.id.toLongLong(&ok);
    if (!ok || seq <= 0) {
        qCWarning(lcChanges) << "A change event without a sequence number was passed over";
        return;
    }
    m_positionKnown = true;
    if (event.type == QLatin1String("reset")) {
        m_lastSeq = seq;
        if (m_feed)
            m_feed->publishReset();
        return;
    }
    if (event.type != QLatin1String("change") || seq <= m_lastSeq)
        return; // handled already
    m_lastSeq = seq;
    const std::optional<WireChange> change = readWireChange(seq, event.data);
    if (!change) {
        qCWarning(lcChanges) << "Change" << seq << "could not be read and was passed over";
        return;
    }
    // The server names an origin only on this session's own changes sent with
    // this id (every request carries it, this stream's too): this desktop made
    // it and shows it already.
    if (change->origin == m_api->clientId())
        return;
    if (m_feed)
        m_feed->publish(change->event);
}

void ChangeStream::finished()
{
    QNetworkReply *reply = m_reply.data();
    if (!reply || sender() != reply)
        return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    m_reply.clear();
    reply->deleteLater();
    const bool wasLive = std::exchange(m_live, false);
    if (status == 401) {
        m_token.clear(); // nothing more until a new sign-in
        m_api->reportSessionRejected();
        return;
    }
    if (wasLive)
        Q_EMIT dropped();
    retryLater();
}

void ChangeStream::retryLater()
{
    if (m_token.isEmpty())
        return;
    m_retry.start(m_retryDelay);
    m_retryDelay = std::min(m_retryDelay * 2, kLongestRetry);
}

} // namespace velmo

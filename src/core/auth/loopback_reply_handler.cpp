/*
 * Receives the browser's OAuth redirect on a local port and reports failed token requests as a
 * signal.
 */
#include "auth/loopback_reply_handler.h"

#include <QNetworkReply>
#include <QUrl>

namespace velmo {

LoopbackReplyHandler::LoopbackReplyHandler(QObject *parent)
    : QOAuthHttpServerReplyHandler(QHostAddress(QHostAddress::LocalHost), quint16(0), parent)
    , m_port(port())
{
}

QString LoopbackReplyHandler::callback() const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("localhost"));
    url.setPort(m_port);
    // Leading slashes are stripped and one is put back, so "cb" and "/cb" both give "/cb", and an
    // empty path gives "/".
    QString path = callbackPath();
    while (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    url.setPath(QLatin1Char('/') + path);
    return url.toString(QUrl::FullyEncoded);
}

void LoopbackReplyHandler::networkReplyFinished(QNetworkReply *reply)
{
    if (reply->error() != QNetworkReply::NoError) {
        // The status is 0 when no HTTP answer arrived, as with a refused connection.
        Q_EMIT tokenRequestFailed(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt());
        return;
    }
    QOAuthHttpServerReplyHandler::networkReplyFinished(reply);
}

} // namespace velmo

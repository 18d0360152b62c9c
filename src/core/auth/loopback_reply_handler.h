#pragma once

#include <QOAuthHttpServerReplyHandler>

namespace velmo {

// The listener the browser comes back to during a desktop OAuth sign-in: bound to
// the loopback interface only (127.0.0.1), at a port chosen by the system, and
// announced to the provider as http://localhost:<port><path>. Listening starts
// on construction.
class LoopbackReplyHandler : public QOAuthHttpServerReplyHandler {
    Q_OBJECT
public:
    explicit LoopbackReplyHandler(QObject *parent = nullptr);

    QString callback() const override;

public Q_SLOTS:
    // Token replies with an HTTP error are reported through tokenRequestFailed()
    // instead of being dropped with a warning.
    void networkReplyFinished(QNetworkReply *reply) override;

Q_SIGNALS:
    void tokenRequestFailed(int httpStatus);

private:
    // The port chosen when listening started: the redirect address stays the same
    // after the listener has closed (the token request repeats it).
    quint16 m_port = 0;
};

} // namespace velmo

/*
 * Runs one GET as a coroutine and sorts its end in a fixed order: reply gone, time run out,
 * transfer failed, and only then a response with its body.
 */
#include "net/http_get.h"

#include "values/platform_error.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QScopeGuard>

namespace velmo {

QCoro::Task<HttpResponse> httpGet(QNetworkAccessManager *network, QNetworkRequest request,
                                  std::chrono::milliseconds timeout)
{
    // The messages quote the address in this form, with user info and query cut off because they
    // can carry credentials.
    const QString address = request.url().toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
    // The manager owns the reply and may delete it (with itself) while this waits.
    const QPointer<QNetworkReply> reply = network->get(request);
    // Runs on every way out, throws included; the null check covers a manager that has already
    // deleted the reply.
    const auto release = qScopeGuard([reply] {
        if (reply)
            reply->deleteLater();
    });
    auto waiter = qCoro(reply.data());
    const bool finished = co_await waiter.waitForFinished(timeout);
    if (!reply)
        throw PlatformError(PlatformError::Kind::Network, QStringLiteral("The request to %1 was cancelled").arg(address));
    if (!finished) {
        reply->abort();
        throw PlatformError(PlatformError::Kind::Network, QStringLiteral("No answer from %1 in time").arg(address));
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // With no HTTP answer the attribute is unset, so status is 0 and the transfer error below
    // decides. A 404 sets reply->error() too, but is returned with its body.
    const bool errorStatus = status > 0 && (status < 200 || status >= 300);
    // A success status with a transfer error is a cut-off answer, not an answer.
    if (!errorStatus && reply->error() != QNetworkReply::NoError)
        throw PlatformError(PlatformError::Kind::Network,
                            QStringLiteral("Cannot reach %1: %2").arg(address, reply->errorString()));
    HttpResponse response;
    response.status = status;
    response.body = reply->readAll();
    co_return response;
}

} // namespace velmo

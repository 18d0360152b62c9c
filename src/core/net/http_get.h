#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QNetworkRequest>

#include <chrono>

class QNetworkAccessManager;

namespace velmo {

struct HttpResponse {
    int status = 0;
    QByteArray body;
};

// GETs the request through the manager and waits at most timeout for the whole
// answer. Any HTTP answer, also an error status, is returned; throws
// PlatformError(Network) when no answer came (unreachable, refused, timed out).
// Error texts never contain the request's headers.
QCoro::Task<HttpResponse> httpGet(QNetworkAccessManager *network, QNetworkRequest request,
                                  std::chrono::milliseconds timeout);

} // namespace velmo

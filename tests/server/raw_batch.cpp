/*
 * Posts a batch of one operation straight over HTTP, without the desktop's client, so the caller
 * decides the token and the client header. The document is encoded by itself and travels as a byte
 * string inside the batch.
 */
#include "raw_batch.h"

#include "values/cbor_codec.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>

#include <gtest/gtest.h>
#include <httplib.h>

namespace velmo::test {

void rawReplace(const QUrl &server, const QString &sessionToken, const std::optional<QString> &client,
                const QString &path, const QVariantMap &data)
{
    const QCborMap operation{{QStringLiteral("op"), QStringLiteral("replace")},
                             {QStringLiteral("path"), path},
                             {QStringLiteral("data"), cbor::encode(data)}};
    const QByteArray body = QCborValue(QCborMap{{QStringLiteral("operations"), QCborArray{operation}}}).toCbor();
    httplib::Client http(server.host().toStdString(), server.port());
    httplib::Headers headers{{"Authorization", "Bearer " + sessionToken.toStdString()}};
    if (client)
        headers.emplace("X-Velmo-Client", client->toStdString());
    const auto answer = http.Post("/v1/documents/batch", headers, body.toStdString(), "application/cbor");
    // ASSERT returns from this function only, so the caller runs on with the failure recorded; it
    // also guards the reads of answer below.
    ASSERT_TRUE(answer) << "no answer from " << server.toString().toStdString();
    ASSERT_EQ(answer->status, 200) << answer->body;
}

} // namespace velmo::test
